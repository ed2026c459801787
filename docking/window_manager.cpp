// The window manager: window types, the instance pool and the stored sets.
#include "docking/window_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text_id.h"
#include "docking/dock_container.h"
#include "ui/core/base_window.h"

namespace qv {

void WindowManager::PlaceholderWindow::standFor(QVWidget* window, uint32_t typeId) {
    setId(QVID(typeId));
    if (!window) return;
    setGravity(window->getGravity());
    setRect(window->getRect());
}

WindowManager::WindowManager() {
    // slots_ is a permutation of the pool: its first usedCount_ entries are the slots in use, the
    // rest are free. slotPositions_ is its inverse, telling where each slot stands. Both start as
    // the identity.
    for (uint16_t i = 0; i < kPoolSize; ++i) slots_[i] = slotPositions_[i] = i;
}

WindowManager::~WindowManager() {
    // The close handlers of hidden-on-close windows point here.
    for (uint16_t i = 0; i < usedCount_; ++i)
        if (QVWindow* w = instances_[slots_[i]].window.get()) w->setCloseRequestHandler(nullptr);
    destroyed.emit();
}

void WindowManager::setMainDockContainer(QVDockContainer* container) {
    mainDockContainer_ = container;
}

QVDockContainer* WindowManager::mainDockContainer() const {
    return static_cast<QVDockContainer*>(mainDockContainer_.get());
}

void WindowManager::setOwnerWindow(QVBaseWindow* owner) {
    ownerWindow_ = owner;
}

WindowManager::Handle WindowManager::registerWindowType(const jx::ImmutableString& name,
                                                        jx::Function<QVWindow*()> factory, uint8_t flags,
                                                        int32_t instanceLimit) {
    return registry_.registerType(name, std::move(factory), flags, instanceLimit);
}

uint16_t WindowManager::takeSlot() {
    if (usedCount_ >= kPoolSize) return kNone;
    return slots_[usedCount_++];
}

// Swaps the slot with the last used entry, so nothing has to be shifted. With 0, 1, 2 in use,
// releasing 0 makes the order 2, 1, 0 and the count 2, and 0 is the next one taken. A slot already
// last swaps with itself. The slot must be in use.
void WindowManager::releaseSlot(uint16_t slot) {
    const uint16_t position = slotPositions_[slot];
    const uint16_t last = slots_[usedCount_ - 1];
    slots_[position] = last;
    slotPositions_[last] = position;
    slots_[usedCount_ - 1] = slot;
    slotPositions_[slot] = uint16_t(usedCount_ - 1);
    --usedCount_;
    instances_[slot].window.set(nullptr);
    instances_[slot].typeHandle = kNone;
}

// Drops slots whose window was deleted elsewhere, from the lists and the pool together. Methods
// below run it before using the lists, so that the listed slots have live windows. After an erase
// i stays, since the next entry has moved into its place.
void WindowManager::reclaimLostWindows() {
    for (int32_t t = 0; t < WindowTypeRegistry::kMaxTypes; ++t)
        for (std::vector<uint16_t>* list : {&openInstances_[t], &hiddenInstances_[t]})
            for (size_t i = 0; i < list->size();) {
                const uint16_t slot = (*list)[i];
                if (instances_[slot].window) {
                    ++i;
                    continue;
                }
                list->erase(list->begin() + std::ptrdiff_t(i));
                releaseSlot(slot);
            }
}

// Centers the window within a margin, at the largest of its preferred size, its present size and a
// scaled minimum. At scale 1 on a 1000 by 800 desktop, a small window preferring 300 by 200 gets
// 400 by 300, at x 20 + 560 / 2 = 300 and y 20 + 460 / 2 = 250. The desktop must exist.
void WindowManager::place(QVWindow* window) {
    QVWidget* desktop = desktop_.get();
    const DpiScale dpi = desktop->getDpi();
    auto scaled = [&](int32_t v) { return int32_t(std::lround(double(v) * dpi.to / dpi.from)); };
    PreferredSize size;
    window->calculateLayoutConstraints(size, AvailableSize{});
    const jx::Rect area = desktop->getRect();
    const int32_t m = scaled(20);
    const int32_t w =
        std::min(std::max({size.prefWidth, scaled(400), window->getRect().width}), area.width - 2 * m);
    const int32_t h =
        std::min(std::max({size.prefHeight, scaled(300), window->getRect().height}), area.height - 2 * m);
    window->setRect(
        {area.x + m + (area.width - 2 * m - w) / 2, area.y + m + (area.height - 2 * m - h) / 2, w, h});
}

// Keeps the window for reuse: the close is refused first, whatever follows, and the slot moves
// from the open to the hidden list while staying in use in the pool. A slot not in the open list,
// such as an already hidden one, is left alone.
void WindowManager::hideOnClose(uint16_t slot, CloseRequest& request) {
    request.refuse();
    Instance& instance = instances_[slot];
    QVWindow* window = instance.window.get();
    if (!window || instance.typeHandle == kNone) return;
    std::vector<uint16_t>& open = openInstances_[instance.typeHandle];
    auto it = std::find(open.begin(), open.end(), slot);
    if (it == open.end()) return;
    open.erase(it);
    hiddenInstances_[instance.typeHandle].push_back(slot);
    window->setVisibility(2);
}

// Tries reuse before creation: a hidden instance, then at the limit the longest open one, and only
// then the factory. With a limit of 2 and two open, a third call activates the first. A limit of 0
// or less means none, and hidden instances do not count.
QVWindow* WindowManager::showWindow(Handle handle) {
    const WindowTypeEntry* type = registry_.entry(handle);
    QVWidget* desktop = desktop_.get();
    if (!type || !desktop) return nullptr;
    reclaimLostWindows();
    std::vector<uint16_t>& hidden = hiddenInstances_[handle];
    std::vector<uint16_t>& open = openInstances_[handle];
    if ((type->flags & WindowTypeRegistry::kHideOnClose) && !hidden.empty()) {
        const uint16_t slot = hidden.front();
        hidden.erase(hidden.begin());
        open.push_back(slot);
        QVWindow* window = instances_[slot].window.get();
        window->setVisibility(0);
        activateWindowOf(window, 0, 4);
        return window;
    }
    if (type->instanceLimit > 0 && int32_t(open.size()) >= type->instanceLimit) {
        QVWindow* window = instances_[open.front()].window.get();
        activateWindowOf(window, 0, 4);
        return window;
    }
    if (!type->factory) return nullptr;
    // Taken before the factory runs, so that a full pool creates no window it could not record. A
    // factory returning null gives the slot back.
    const uint16_t slot = takeSlot();
    if (slot == kNone) return nullptr;
    desktop->makeCreationScope();
    QVWindow* window = type->factory();
    if (!window) {
        releaseSlot(slot);
        return nullptr;
    }
    desktop->insertChild(window, 0, nullptr, 0);
    place(window);
    if (auto* owner = static_cast<QVBaseWindow*>(ownerWindow_.get())) window->setOwnerWindow(owner);
    Instance& instance = instances_[slot];
    instance.manager = this;
    instance.typeHandle = handle;
    instance.window = window;
    open.push_back(slot);
    if (type->flags & WindowTypeRegistry::kHideOnClose)
        window->setCloseRequestHandler([this, slot](CloseRequest& request) { hideOnClose(slot, request); });
    return window;
}

QVWindow* WindowManager::showWindowById(uint32_t id) {
    const Handle handle = registry_.find(id);
    return handle == kNone ? nullptr : showWindow(handle);
}

// A handle past the registry's range counts as 0 instead of indexing beyond the arrays.
int32_t WindowManager::openCount(Handle handle) {
    reclaimLostWindows();
    return handle < WindowTypeRegistry::kMaxTypes ? int32_t(openInstances_[handle].size()) : 0;
}

int32_t WindowManager::hiddenCount(Handle handle) {
    reclaimLostWindows();
    return handle < WindowTypeRegistry::kMaxTypes ? int32_t(hiddenInstances_[handle].size()) : 0;
}

uint16_t WindowManager::usedInstances() {
    reclaimLostWindows();
    return usedCount_;
}

// Grouped by type in handle order, and within a type from the longest open to the latest.
std::vector<WindowManager::OpenWindow> WindowManager::openWindows() {
    reclaimLostWindows();
    std::vector<OpenWindow> out;
    for (const auto& open : openInstances_)
        for (uint16_t slot : open)
            out.push_back({instances_[slot].window.get(), instances_[slot].typeHandle});
    return out;
}

WindowManager::Handle WindowManager::typeOfWindow(const QVWidget* window) {
    if (!window) return kNone;
    for (uint16_t i = 0; i < usedCount_; ++i) {
        const Instance& instance = instances_[slots_[i]];
        if (instance.window.get() == window) return instance.typeHandle;
    }
    return kNone;
}

// ---- stored sets ----

// GCC takes the emission record that the list links while it calls its
// slots for a pointer left behind (the list unlinks it before returning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// Kept out of line so that the emit stays in the part where the warning is off; inlined, it could
// end up in callers outside it.
[[gnu::noinline]] void WindowManager::changed() {
    setsChanged.emit();
}
[[gnu::noinline]] void WindowManager::currentChanged() {
    currentSetChanged.emit();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

WindowSet* WindowManager::windowSetAt(int32_t index) const {
    return index >= 0 && index < windowSetCount() ? windowSets_[size_t(index)].get() : nullptr;
}

int32_t WindowManager::indexOfWindowSet(uint32_t id) const {
    for (size_t i = 0; i < windowSets_.size(); ++i)
        if (windowSets_[i]->id() == id) return int32_t(i);
    return -1;
}

WindowSet* WindowManager::findWindowSet(uint32_t id) const {
    return windowSetAt(indexOfWindowSet(id));
}

// The id is read first because set is empty after the move. A set of the same id is replaced at
// its index, a new one goes to the end, and either way it becomes current.
void WindowManager::storeWindowSet(std::unique_ptr<WindowSet> set) {
    const uint32_t id = set->id();
    currentSetId_ = id;
    const int32_t index = indexOfWindowSet(id);
    if (index >= 0)
        windowSets_[size_t(index)] = std::move(set);
    else
        windowSets_.push_back(std::move(set));
    changed();
}

// Ids come from names, so the current id has to follow the rename. Renaming One to Two in One, Two
// erases index 1 and leaves the renamed set; the set pointer survives because the vector holds
// pointers. A name with the same id succeeds without a notification.
bool WindowManager::renameWindowSet(uint32_t id, const jx::ImmutableString& newName) {
    WindowSet* set = findWindowSet(id);
    if (!set) return false;
    const uint32_t newId = QVID(newName).value;
    if (newId == id) return true;
    // The set keeps its place; another set of the new name goes.
    for (size_t i = 0; i < windowSets_.size(); ++i)
        if (windowSets_[i].get() != set && windowSets_[i]->id() == newId) {
            windowSets_.erase(windowSets_.begin() + std::ptrdiff_t(i));
            break;
        }
    if (currentSetId_ == id) currentSetId_ = newId;
    set->setName(newName);
    changed();
    return true;
}

bool WindowManager::deleteWindowSet(uint32_t id) {
    const int32_t index = indexOfWindowSet(id);
    if (index < 0) return false;
    // No set is current after the current one is deleted; 0 stands for that.
    if (currentSetId_ == id) currentSetId_ = 0;
    windowSets_.erase(windowSets_.begin() + index);
    changed();
    return true;
}

bool WindowManager::moveWindowSet(uint32_t id, bool up) {
    const int32_t index = indexOfWindowSet(id);
    if (index < 0) return false;
    const int32_t other = up ? index - 1 : index + 1;
    if (other < 0 || other >= windowSetCount()) return false;
    std::swap(windowSets_[size_t(index)], windowSets_[size_t(other)]);
    changed();
    return true;
}

// Unlike moveWindowSet it does not notify, so a caller making many swaps can announce them once.
// Equal indexes succeed and change nothing.
bool WindowManager::swapWindowSets(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= windowSetCount() || b >= windowSetCount()) return false;
    std::swap(windowSets_[size_t(a)], windowSets_[size_t(b)]);
    return true;
}

// Starts one past the number of sets: with two stored, one of them named Window Set 3, it finds 3
// taken and gives Window Set 4. The loop ends because only finitely many names are taken.
jx::ImmutableString WindowManager::proposeWindowSetName() const {
    char text[64];
    for (int64_t n = int64_t(windowSets_.size()) + 1;; ++n) {
        std::snprintf(text, sizeof text, "Window Set %lld", static_cast<long long>(n));
        if (!findWindowSet(QVID(text).value)) return jx::ImmutableString(text);
    }
}

void WindowManager::clearWindowSets() {
    windowSets_.clear();
    changed();
}

} // namespace qv
