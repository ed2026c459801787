/*
 * Shows a picture from one of two sources: a GIF animation owned by the widget, or an entry of the
 * shared image table. While an animation is set it takes precedence, and layout and painting learn
 * the size and texture only through imageSize and imageTexture, which ask it first. Layout derives
 * a preferred size from the picture's size and the fit mode; painting then applies the same mode
 * to whatever content rectangle results. Inflation and dropped files both load through
 * setFilePath.
 */
#include "ui/image/image_widget.h"

#include <algorithm>
#include <cmath>

#include "base/node_tree.h"
#include "base/text_functions.h"
#include "render/draw_list.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/creation/widgets_reader.h"
#include "ui/image/picture_widgets.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

// The suffix must be given in lower case, since only the text is lowered: "A.GIF" matches ".gif".
// The length test comes first so that the tail pointer stays inside the text.
bool endsWithNoCase(jx::StringView text, std::string_view suffix) {
    if (text.length() < suffix.size()) return false;
    const char* tail = text.data() + text.length() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i)
        if (jx::asciiToLower(tail[i]) != suffix[i]) return false; // not the locale's rules
    return true;
}

// A texture drawn as an image pattern over a rectangle: the picture's
// origin and size in the painter's coordinates.
void drawPicture(DrawList& painter, uint16_t texture, float x, float y, float w, float h, float px, float py,
                 float pw, float ph) {
    painter.beginPath();
    painter.rect(x, y, w, h);
    // Only the rectangle is filled, while the pattern may reach past it; Fill relies on this to
    // crop the picture.
    painter.fillPaintTinted(painter.imagePattern(px, py, pw, ph, 0, texture), 0xFFFFFFFFu, 0);
}

// The descriptor is static because the table is handed its address and goes on using it after the
// fill has returned.
#define PICTURE_PROPERTY(var, key, setter, getter)                                                           \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVImageWidget")

} // namespace

QVImageWidget::QVImageWidget() {
    // A press on the picture may start a text selection across widgets.
    flags2 |= kSubclassOption;
}

QVImageWidget::~QVImageWidget() = default;

PropertyTable* QVImageWidget::propertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNone);
        PICTURE_PROPERTY(path, "filepath", &QVImageWidget::setFilePath, &QVImageWidget::getFilePath);
        path.setDisplayName(jx::ImmutableString("File Path"));
        path.setDescription(jx::ImmutableString("Image file path."));
        path.setHints(0x4);
        table.addProperty(&path);
        PICTURE_PROPERTY(fit, "fit", &QVImageWidget::setFit, &QVImageWidget::getFit);
        fit.setDisplayName(jx::ImmutableString("Fit"));
        fit.setDescription(jx::ImmutableString("Image fitting mode within the widget."));
        table.addProperty(&fit);
        PICTURE_PROPERTY(drop, "accept-drop", &QVImageWidget::setAcceptDrop, &QVImageWidget::getAcceptDrop);
        drop.setDisplayName(jx::ImmutableString("Accept Drop"));
        drop.setDescription(jx::ImmutableString("Accept file drops."));
        table.addProperty(&drop);
        PICTURE_PROPERTY(blend, "blend-mode", &QVImageWidget::setBlendMode, &QVImageWidget::getBlendMode);
        blend.setDisplayName(jx::ImmutableString("Blend Mode"));
        blend.setDefaultValue(BlendMode::Unset);
        table.addProperty(&blend);
    });
    return &table;
}

PropertyTable* QVImageWidget::getProperties() {
    return propertyTable();
}

jx::ImmutableString QVImageWidget::getFilePath() const {
    return image.isNull() ? jx::ImmutableString() : image->path;
}

void QVImageWidget::setFilePath(const jx::FilePath& path) {
    // The GIF is loaded into a local first, so the old picture stays in place until the load
    // succeeds. A ".gif" that fails to load goes on to the image table like any other file.
    if (endsWithNoCase(path.view(), ".gif")) {
        auto gif = std::make_unique<AnimatedImage>();
        if (gif->load(path.view())) {
            image = ImageRepPtr();
            animation = std::move(gif);
            // Started through the member, because the local is empty after the move.
            animation->start(this);
            relayout();
            return;
        }
    }
    animation.reset();
    // ".svg" in any letter case, as the drop test takes it.
    ImageRepPtr next = findOrLoadPicture(path.text(), getDpi().to, endsWithNoCase(path.view(), ".svg"));
    // The table returns the entry it already holds for the same path and DPI, so setting the same
    // table picture again asks for no layout.
    const bool changed = next.get() != image.get();
    image = next;
    if (changed) relayout();
}

void QVImageWidget::setFit(ImageFit value) {
    if (value == fit) return;
    fit = value;
    if (!image.isNull()) relayout();
}

// Blending changes no sizes, so a repaint is enough where setFit needs a layout.
void QVImageWidget::setBlendMode(BlendMode mode) {
    if (mode == blendMode) return;
    blendMode = mode;
    if (!image.isNull()) invalidate();
}

void QVImageWidget::onScaleChanged(float oldScale) {
    QVWidget::onScaleChanged(oldScale);
    if (animation || image.isNull()) return;
    ImageRepPtr next =
        findOrLoadPicture(image->path, getDpi().to, endsWithNoCase(image->path.view(), ".svg"));
    if (next.get() == image.get()) return;
    // Replaced only now, because the lookup above read its path through the old handle.
    image = next;
    relayout();
}

// Returns false unless both sides are above zero. Layout and painting divide by them, so they must
// stop on false.
bool QVImageWidget::imageSize(int32_t& w, int32_t& h) const {
    if (animation) {
        w = animation->width(), h = animation->height();
    } else {
        const TextureSize s = image.size();
        w = s.width, h = s.height;
    }
    return w > 0 && h > 0;
}

uint16_t QVImageWidget::imageTexture() const {
    return animation ? animation->texture() : image.texture();
}

// Adds the picture's wishes to the base widget's result. Without a usable picture the base result
// stands alone.
void QVImageWidget::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculateContentPreferredSize(out, available);
    int32_t W = 0, H = 0;
    if (!imageSize(W, H)) return;
    // None pins the minimum, preferred and maximum to the picture's own size, overwriting the base
    // values rather than uniting with them.
    if (fit == ImageFit::None) {
        out.minWidth = out.prefWidth = out.maxWidth = W;
        out.minHeight = out.prefHeight = out.maxHeight = H;
        return;
    }
    const bool boundW = available.width < kUnconstrained, boundH = available.height < kUnconstrained;
    // Padding entries 0 and 2 are taken from the width, 1 and 3 from the height. Padding larger
    // than the space gives 0, not a negative size.
    const int32_t aw = std::clamp(int32_t(available.width) - padding[0] - padding[2], 0, kUnconstrained);
    const int32_t ah = std::clamp(int32_t(available.height) - padding[1] - padding[3], 0, kUnconstrained);
    PreferredSize mine;
    mine.prefWidth = W, mine.prefHeight = H;
    mine.maxWidth = std::max(W, kUnlimitedSize), mine.maxHeight = std::max(H, kUnlimitedSize);
    if (fit == ImageFit::Fit || fit == ImageFit::Fill) mine.sizeDependency = 3;
    if (fit != ImageFit::Stretch && (boundW || boundH)) {
        // Scales the picture to the largest size of its own shape that fits the space. A 400 x 200
        // picture in 300 x 300 has ratio 2 against 1, so the width decides: 300 x 150. In 600 x
        // 200 the height decides: 400 x 200. An unconstrained side counts as very long, so the
        // bounded one decides. The division is in double, so a height of 0 does not trap.
        if (double(aw) / ah >= double(W) / H) {
            mine.prefHeight = ah;
            mine.prefWidth = int32_t(std::lround(double(ah) * W / H));
        } else {
            mine.prefWidth = aw;
            mine.prefHeight = int32_t(std::lround(double(aw) * H / W));
        }
        // Scaling up can push the preferred size past the maximum, so the maximum is raised to
        // match; the same is done again after uniting with the base result.
        mine.maxWidth = std::max(mine.maxWidth, mine.prefWidth);
        mine.maxHeight = std::max(mine.maxHeight, mine.prefHeight);
    }
    out.unite(mine);
    out.maxWidth = std::max(out.maxWidth, out.prefWidth);
    out.maxHeight = std::max(out.maxHeight, out.prefHeight);
}

void QVImageWidget::onPaint(DrawList& painter, PaintProps&) {
    const uint16_t texture = imageTexture();
    int32_t W = 0, H = 0;
    const jx::Rect c = getContentRect();
    // Past this test the picture and content sides are all above zero, which the ratios and
    // divisions below need.
    if (!textureIsValid(texture) || !imageSize(W, H) || c.width <= 0 || c.height <= 0) return;
    // The blend mode is set between save and restore so that it does not carry over to later
    // drawing. Both tests use this one flag, which keeps the pair balanced.
    const bool blend = blendMode != BlendMode::Unset;
    if (blend) {
        painter.save();
        painter.setBlendMode(uint32_t(blendMode));
    }
    const float cx = float(c.x), cy = float(c.y), cw = float(c.width), ch = float(c.height);
    const double content = double(c.width) / c.height, picture = double(W) / H;
    switch (fit) {
    case ImageFit::Stretch:
        drawPicture(painter, texture, cx, cy, cw, ch, cx, cy, cw, ch);
        break;
    case ImageFit::Fit:
        // The whole picture is shown and centred. A 200 x 100 picture in 400 x 100 content has
        // ratio 2 against 4, so it keeps the full height, is 200 wide and starts 100 from the
        // left.
        if (content > picture) {
            const int32_t w = W * c.height / H;
            const float x = float(c.x + (c.width - w) / 2);
            drawPicture(painter, texture, x, cy, float(w), ch, x, cy, float(w), ch);
        } else {
            const int32_t h = H * c.width / W;
            const float y = float(c.y + (c.height - h) / 2);
            drawPicture(painter, texture, cx, y, cw, float(h), cx, y, cw, float(h));
        }
        break;
    case ImageFit::Fill:
        // The content is covered and the overflow cropped equally on both sides. A 200 x 100
        // picture in 400 x 100 content becomes 400 x 200, and its origin moves up by 50.
        if (content >= picture) {
            const int32_t h = c.width * H / W;
            drawPicture(painter, texture, cx, cy, cw, ch, cx, float(c.y - (h - c.height) / 2), cw, float(h));
        } else {
            const int32_t w = c.height * W / H;
            drawPicture(painter, texture, cx, cy, cw, ch, float(c.x - (w - c.width) / 2), cy, float(w), ch);
        }
        break;
    default:
        drawPicture(painter, texture, 0, 0, float(W), float(H), 0, 0, float(W), float(H));
        break;
    }
    if (blend) painter.restore();
}

bool QVImageWidget::acceptsDroppedPath(jx::StringView path) {
    for (std::string_view ext : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".svg"})
        if (endsWithNoCase(path, ext)) return true;
    return false;
}

bool QVImageWidget::onEvent(WidgetEvent& event) {
    // The range test needs the drag event types to be consecutive, from enter to drop. With drops
    // off, drag events go to the base widget like the rest.
    if (!acceptDrop || event.type < kEventDragEnter || event.type > kEventDragDrop)
        return QVWidget::onEvent(event);
    DragSession* session = getDragFiles(event);
    const std::vector<jx::ImmutableString>* files = session ? session->getDraggedFiles() : nullptr;
    // Only the first file counts, both for this test and for the load on a drop.
    const bool acceptable = files && !files->empty() && acceptsDroppedPath(files->front().view());
    const bool hovering = event.type == kEventDragEnter || event.type == kEventDragOver;
    const uint32_t dropTarget = uint32_t(WidgetState::DropTarget);
    // An event that is neither enter nor over makes hovering false, which clears the highlight.
    // True is returned even for files that are refused, so the base widget does not see them.
    if (event.type != kEventDragDrop) {
        if (session) session->setDropEffect(acceptable ? kDropCopy | kDropMove | kDropLink : kDropNone);
        setStateBits(dropTarget, hovering && acceptable);
        return true;
    }
    if (acceptable) setFilePath(jx::FilePath::fromString(files->front()));
    // Cleared after a refused drop too, or the highlight would stay on.
    setStateBits(dropTarget, false);
    return true;
}

// Current values serve as the defaults, so a missing attribute changes nothing, and an empty path
// keeps the present picture. The base widget inflates last, even when there is no node to read.
void QVImageWidget::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* node = info->node;
        jx::Logger& logger = *info->logger;
        const jx::ImmutableString path = node->readString("filepath", logger);
        if (!path.empty()) setFilePath(jx::FilePath::fromString(path));
        setFit(ImageFit(
            readEnumAttribute<int32_t>(node, "fit", int32_t(fit), EnumNames<ImageFit>::table(), logger)));
        acceptDrop = node->readBool("accept-drop", acceptDrop, logger);
        setBlendMode(BlendMode(readEnumAttribute<uint32_t>(node, "blend-mode", uint32_t(blendMode),
                                                           EnumNames<BlendMode>::table(), logger)));
    }
    QVWidget::onInflate(info);
}

} // namespace qv
