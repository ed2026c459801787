#pragma once
// Glyph baking: background bake jobs for the glyphs a back end offers jobs
// for (colour glyphs), their completion on the UI thread into the texture
// atlas, and the release of a font's atlas regions. installGlyphBaking puts
// these behind the font objects' services (face.h).
#include <cstddef>
#include <cstdint>

#include "text/fonts/face.h"

namespace qv {

class TextureAtlas;

void installGlyphBaking();

// The pool bake jobs run on; null (the default) takes the process
// environment's pool.
void setGlyphBakePool(async::ThreadPool* pool);

// Queues a job on the pool; its completion comes back through
// postToUIThread. False when the pool is shut down.
bool queueGlyphBake(Font& font, GlyphHandle handle, uint32_t codePoint, AsyncGlyphJob job);
// Releases a font's regions of the current atlas generation (when this
// thread has a draw context) and clears the glyphs' regions.
void releaseFontAtlasGlyphs(Font& font);
// Drops a font's entries from the pending bake list.
void forgetPendingBakes(Font& font);
// Entries of the pending bake list (all fonts, or one font's).
size_t pendingBakeCount(const Font* font = nullptr);

} // namespace qv
