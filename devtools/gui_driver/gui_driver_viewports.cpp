// The GUI driver's viewport listing and selection, the frame-rate switch
// and the frame statistics.
#include <cstdio>

#include "base/c_numbers.h"
#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/widget_description.h"
#include "ui/core/base_window.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

// Indexed by the window state number that the viewport manager returns, so the order matters.
const char* const kWindowModes[] = {"normal", "minimized", "maximized", "fullscreen"};
// The names of the viewport flag bits 1, 2, 4 ... 256.
const char* const kFlagNames[] = {"NoDecoration", "NoActivate",   "NoInputs", "NoTaskBarIcon", "TopMost",
                                  "PopupWindow",  "Transparency", "Modal",    "ChildWindow"};

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Depth first, starting with the widget itself. Null is accepted and gives null, which lets
// describeViewportJson pass the root of a viewport that has none.
QVWidget* findFirstWindow(QVWidget* widget) {
    if (!widget) return nullptr;
    if (widget->isOfType<QVWindow>()) return widget;
    for (QVWidget* child = widget->firstChild(); child; child = child->nextSibling())
        if (QVWidget* found = findFirstWindow(child)) return found;
    return nullptr;
}

// Appends one viewport as a JSON object, or "null" for a null pointer. The caller decides
// `isTarget`, so a listing has to work out the target only once. The buffer `member` is reused for
// each group of members and appended before it is filled again.
void describeViewportJson(jx::ByteBuffer& out, Viewport* v, ViewportManager& viewports, bool isTarget) {
    if (!v) {
        appendText(out, "null");
        return;
    }
    const bool isMain = v == viewports.getActiveViewport();
    char member[256];
    snprintf(member, sizeof member, "{\"handle\":%u,\"id_hash\":%u,\"id\":", unsigned(v->id),
             uint32_t(v->lookupKey));
    appendText(out, member);
    // Only the hash of the id is available, so a fixed text marks a viewport that has an id and an
    // empty string one whose hash is 0.
    appendJsonString(out, v->lookupKey != 0 ? "(unavailable)" : "");
    appendText(out, ",\"title\":");
    // The title is the text of the first window found in the viewport's tree, and empty when there
    // is none.
    const QVWidget* window = findFirstWindow(v->root);
    const jx::ImmutableString title = window ? window->getText() : jx::ImmutableString();
    appendJsonString(out, jx::StringView(title.data(), title.length()));
    const uint16_t dpi = Viewport::effectiveDpi(*v);
    const double dpr = v->width > 0 && v->frameWidth > 0 ? double(v->frameWidth) / v->width : 1.0;
    // The groups with fractions are formatted by jx::snprintfC. Plain snprintf follows the current
    // locale and could write a decimal comma, which isn't valid in a JSON number.
    jx::snprintfC(member, sizeof member,
                  ",\"pos\":{\"x\":%d,\"y\":%d},\"logical_width\":%d,\"logical_height\":%d"
                  ",\"width\":%d,\"height\":%d,\"dpr\":%.3f",
                  v->x, v->y, v->width, v->height, v->frameWidth, v->frameHeight, dpr);
    appendText(out, member);
    // The scale is relative to 96 dpi: 144 is reported as a ui_scale of 1.5 and as 144 steps.
    jx::snprintfC(member, sizeof member,
                  ",\"ui_scale\":%.5f,\"ui_scale_steps\":%d,\"os_scale\":%.5f,\"user_scale\":%.5f",
                  dpi / 96.0, int(dpi), double(v->monitorScale), double(v->contentScale));
    appendText(out, member);
    snprintf(member, sizeof member,
             ",\"is_main\":%s,\"is_target\":%s,\"owns_window\":%s,\"os_mode\":", boolText(isMain),
             boolText(isTarget), boolText(v->ownsWindow != 0));
    appendText(out, member);
    int32_t mode = 0;
    // The platform is asked only for a viewport with a backend slot that is the main one or owns
    // its window. The others keep mode 0 and are reported as "normal".
    if (v->backendSlot != 0 && (isMain || v->ownsWindow)) mode = viewports.getPlatformWindowState(v);
    // A state outside 0 to 3 is also reported as "normal" instead of reading past the table.
    appendJsonString(out, kWindowModes[mode >= 0 && mode <= 3 ? mode : 0]);
    appendText(out, ",\"flags\":[");
    bool first = true;
    for (uint32_t i = 0; i < sizeof kFlagNames / sizeof kFlagNames[0]; ++i) {
        // Bit i belongs to name i, so flags of 17, the bits 0 and 4, give "NoDecoration" and
        // "TopMost". Set bits beyond the table aren't listed.
        if (!(v->flags & (1u << i))) continue;
        if (!first) appendText(out, ",");
        appendJsonString(out, kFlagNames[i]);
        first = false;
    }
    appendText(out, "]}");
}

// Answers with one viewport, or with "null" when the viewport or the viewport manager is missing.
// Whether it is the target is worked out at this point, so commandSelectViewport has to store its
// choice before calling.
void GUIDriver::replyViewportJson(Viewport* viewport) {
    WidgetContext* context = host_->widgetContext();
    jx::ByteBuffer out;
    appendText(out, "OK ");
    if (context && context->viewports)
        describeViewportJson(out, viewport, *context->viewports, viewport && viewport == targetViewport());
    else
        appendText(out, "null");
    appendText(out, "\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

void GUIDriver::commandListViewports(jx::StringView /*args*/) {
    WidgetContext* context = host_->widgetContext();
    ViewportManager* viewports = context ? context->viewports : nullptr;
    uint32_t count = 0;
    // A first pass only counts, because the count stands in front of the array in the reply.
    if (viewports) viewports->forEach([&](Viewport&) { ++count; });
    jx::ByteBuffer out;
    char head[64];
    snprintf(head, sizeof head, "OK {\"count\":%u,\"viewports\":[", count);
    appendText(out, head);
    if (viewports) {
        // Resolved once before the second pass and compared by address with each viewport. Without
        // a viewport manager the reply is a count of 0 and an empty array.
        Viewport* target = targetViewport();
        bool first = true;
        viewports->forEach([&](Viewport& v) {
            if (!first) appendText(out, ",");
            describeViewportJson(out, &v, *viewports, &v == target);
            first = false;
        });
    }
    appendText(out, "]}\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

// Selects the viewport that later commands work on. handle= wins over id_hash=, and id_hash= over
// id=; a bare word is used only when none of the three is given.
void GUIDriver::commandSelectViewport(jx::StringView args) {
    WidgetContext* context = host_->widgetContext();
    ViewportManager* viewports = context ? context->viewports : nullptr;
    bool hasHandle = false, hasHash = false, hasId = false;
    jx::StringView handle = findOption(args, "handle", &hasHandle);
    const jx::StringView hash = findOption(args, "id_hash", &hasHash);
    const jx::StringView id = findOption(args, "id", &hasId);
    Viewport* found = nullptr;
    if (!hasHandle && !hasHash && !hasId) {
        jx::StringView rest = args;
        const jx::StringView word = nextWord(rest);
        // Clears the choice instead of storing the main viewport's id, so from then on
        // targetViewport follows whichever viewport is active.
        if (word.empty() || equalsIgnoreCase(word, "main") || word == "0") {
            targetViewport_ = 0;
            replyViewportJson(targetViewport());
            return;
        }
        // Any other bare word goes through the same checks as handle=.
        handle = word;
        hasHandle = true;
    }
    if (viewports && hasHandle) {
        const int64_t number = parseDriverInteger(handle);
        // The range is tested before the number is narrowed: 65537 would otherwise turn into
        // handle 1. The limits also keep out 0 and 0xFFFF, which targetViewport takes as no
        // choice.
        Viewport* v = number > 0 && number < 0xFFFF ? viewports->getViewportById(uint16_t(number)) : nullptr;
        // A handle whose viewport isn't live leaves `found` null and ends in the error below.
        if (viewports->isLive(v)) found = v;
    } else if (viewports && hasHash) {
        // Id 0 is a real id: the unnamed main viewport has it.
        found = viewports->findViewportByWindow(int32_t(uint32_t(parseDriverInteger(hash))));
    } else if (viewports && hasId) {
        found = viewports->findViewportByWindow(int32_t(QVID(id).value)); // an empty id is 0
    }
    // Returns before anything is stored, so a failed selection leaves the earlier one in force.
    if (!found) {
        replyLine("ERROR viewport not found");
        return;
    }
    // The id is stored and not the pointer, so the viewport may go away later without leaving a
    // dangling choice.
    targetViewport_ = found->id;
    replyViewportJson(found);
}

// First works out the wanted state in `show`, starting from the current one, and then applies it
// in one place. The reply gives the resulting state for a query as well as for a change.
void GUIDriver::commandFps(jx::StringView args) {
    WidgetContext* context = host_->widgetContext();
    const jx::StringView word = nextWord(args);
    int32_t show = context ? context->config.showFrameRate : 0;
    // Empty on purpose: a query keeps the current value and only has to get past the error branch
    // at the end.
    if (word.empty() || equalsIgnoreCase(word, "query")) {
    } else if (equalsIgnoreCase(word, "show") || equalsIgnoreCase(word, "on")) {
        show = 1;
    } else if (equalsIgnoreCase(word, "hide") || equalsIgnoreCase(word, "off")) {
        show = 0;
    } else if (equalsIgnoreCase(word, "toggle")) {
        show = !show;
    } else {
        replyLine("ERROR FPS requires show|hide|toggle|query");
        return;
    }
    // Stores and redraws only on a real change, so a query or a repeated "show" causes no extra
    // frame.
    if (context && context->config.showFrameRate != show) {
        context->config.showFrameRate = show;
        host_->requestFrames(1);
    }
    replyLine(show ? "OK {\"show\":true}" : "OK {\"show\":false}");
}

// Reports the frame statistics of the core, on request after resetting them. An unknown word is
// refused before anything is reset.
void GUIDriver::commandFrames(jx::StringView args) {
    WidgetContext* context = host_->widgetContext();
    Core* core = context ? context->core : nullptr;
    const jx::StringView word = nextWord(args);
    const bool reset = equalsIgnoreCase(word, "reset");
    if (!word.empty() && !reset && !equalsIgnoreCase(word, "query")) {
        replyLine("ERROR FRAMES requires reset|query");
        return;
    }
    InputFrameStats none;
    // The reset comes before the values are read, so the reply to "reset" shows the statistics as
    // they are afterwards.
    if (core && reset) core->resetFrameStats();
    // A reference to the core's own statistics, or to the default-constructed `none` when there is
    // no core. `none` is declared first because it has to outlive this reference.
    const InputFrameStats& s = core ? core->frameStats : none;
    // Converts the stored nanoseconds to milliseconds: 2500000 becomes 2.5.
    const double ms = 1e-6;
    // Without any frames the mean is 0, which avoids a division by zero.
    const double mean = s.frames > 0 ? double(s.totalCpu) * ms / double(s.frames) : 0.0;
    using ull = unsigned long long;
    char text[1400];
    // The arguments follow the members of the format one for one, so a new member needs its value
    // at the same position in both. The casts give each value the exact width that %lld or %llu
    // reads. Both timeouts are given as 0 until a frame has been counted.
    jx::snprintfC(
        text, sizeof text,
        "OK "
        "{\"frames\":%lld,\"cpu_ms_total\":%.3f,\"cpu_ms_mean\":%.3f,\"cpu_ms_max\":%.3f,\"over_2ms\":%lld,"
        "\"over_8ms\":%lld,\"over_16ms\":%lld,\"driver_ms\":%.3f,\"lists_total\":%llu,\"lists_max\":%llu,"
        "\"rebuilds_total\":%llu,\"rebuilds_max\":%llu,\"async_jobs_total\":%llu,\"async_builds_total\":%llu,"
        "\"stale_frames\":%llu,\"stale_lists_total\":%llu,\"triangles_total\":%llu,\"triangles_max\":%llu,"
        "\"draws_total\":%llu,\"draws_max\":%llu,\"upload_total\":%llu,\"upload_max\":%llu,"
        "\"resident_bytes\":%llu,\"cached_mesh_bytes\":%llu,\"cmdlist_bytes\":%llu,\"cmdlist_used\":%llu,"
        "\"frame_bytes\":%llu,\"cache_table_bytes\":%llu,\"scratch_bytes\":%llu,\"timeout_ms\":%d,"
        "\"timeout_min_ms\":%d,\"damaged_px_total\":%llu,\"damaged_px_max\":%llu,\"whole_frames\":%llu,"
        "\"damaged_frames\":%llu,"
        "\"damage_bounds\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}}",
        static_cast<long long>(s.frames), double(s.totalCpu) * ms, mean, double(s.maxCpu) * ms,
        static_cast<long long>(s.over2ms), static_cast<long long>(s.over8ms),
        static_cast<long long>(s.over16ms), double(s.driverTotal) * ms, ull(s.listsTotal), ull(s.listsMax),
        ull(s.rebuildsTotal), ull(s.rebuildsMax), ull(s.asyncJobsTotal), ull(s.asyncBuildsTotal),
        ull(s.staleFrames), ull(s.staleListsTotal), ull(s.trianglesTotal), ull(s.trianglesMax),
        ull(s.drawsTotal), ull(s.drawsMax), ull(s.uploadTotal), ull(s.uploadMax), ull(s.residentBytes),
        ull(s.cachedMeshBytes), ull(s.cmdlistBytes), ull(s.cmdlistUsed), ull(s.frameBytes),
        ull(s.cacheTableBytes), ull(s.scratchBytes), s.frames > 0 ? s.waitMs : 0,
        s.frames > 0 ? s.minWaitMs : 0, ull(s.damagedPixelsTotal), ull(s.damagedPixelsMax),
        ull(s.wholeFrames), ull(s.damagedFrames), s.damageBounds[0], s.damageBounds[1], s.damageBounds[2],
        s.damageBounds[3]);
    replyLine(text);
}

} // namespace qv
