#pragma once
// Installs the image library into the layers below it: the renderer's
// image services (decoding, BC7 blocks, the renderer's formats) and the
// image table's decoder, and adds the picture widgets (image, SVG and
// shape) to the start-up widget registration. Programs, and test and
// benchmark mains that decode images, call it once at start-up; a static
// library's static initialiser would be dropped by the linker.

namespace qv {

void installImageLibrary();

} // namespace qv
