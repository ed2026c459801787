#pragma once
// Glyph baking: background bake jobs for the glyphs a back end offers jobs
// for (colour glyphs), their completion on the UI thread into the texture
// atlas, and the release of a font's atlas regions. installGlyphBaking puts
// these behind the font objects' services (face.h).
#include <cstddef>
#include <cstdint>

#include "base/font_face.h"

namespace qv {

class TextureAtlas;

void installGlyphBaking();

// What the program running the text library lends it: the pool bake jobs
// run on, and a repaint request when a baked glyph lands in the atlas. The
// composition root installs them at start-up; without a pool the bakes
// share one worker of the text library's own.
struct GlyphBakeHost {
    async::ThreadPool* (*pool)() = nullptr;
    void (*requestRepaint)() = nullptr;
};
void setGlyphBakeHost(const GlyphBakeHost& host);

// A pool of the caller's (tests) in place of the host's; null gives it back.
void setGlyphBakePool(async::ThreadPool* pool);
// The pool the text library's background jobs run on (bakes and the
// compile of contextual alternates), and the host's repaint request.
async::ThreadPool& textJobPool();
void requestTextRepaint();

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
