#pragma once
// WindowManager: the dock windows of one desktop. It knows the window
// types a host registered (name, factory, flags, instance limit), opens,
// reuses, hides and counts their windows in a pool of 128 instances, and
// keeps the named window sets with the current one, read from and written
// to one layouts document.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/immutable_string.h"
#include "base/slot.h"
#include "docking/dock_window.h"
#include "docking/window_set.h"
#include "docking/window_type_registry.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVDockContainer;
class QVNode;

class StoredLayoutsRead;

class WindowManager {
public:
    using Handle = uint16_t;
    static constexpr Handle kNone = 0xFFFF;
    static constexpr uint16_t kPoolSize = 128;
    // Layouts documents larger than this are refused unread.
    static constexpr uint64_t kMaxLayoutsFileSize = 4u << 20;
    // A layouts document's sets past this many are skipped unread.
    static constexpr int32_t kMaxLayoutsSets = 1024;
    // Window type names one document may teach the registry.
    static constexpr int32_t kMaxLearnedNamesPerDocument = 4096;
    // Nodes the sets of one document that fail to read keep of what was
    // read (sixteen sets of the most nodes); a failed set past them keeps
    // its name only.
    static constexpr int32_t kMaxKeptNodesOfFailedSets = 16384;

    // Stands in the docks for a window that is shown elsewhere.
    class PlaceholderWindow : public QVDockWindow {
        QVOBJECT_NAMED("WindowManager::PlaceholderWindow", QVDockWindow)
    public:
        PlaceholderWindow() = default;
        // Takes the window's place: its type id as widget id, its gravity
        // and its rectangle.
        void standFor(QVWidget* window, uint32_t typeId);
    };

    WindowManager();
    // Tells the destroyed listeners; the windows stay where they are.
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The stored sets' list, order, names or ids changed.
    jx::SlotList<> setsChanged;
    // A stored set was applied by id.
    jx::SlotList<> currentSetChanged;
    jx::SlotList<> destroyed;

    // ---- the host's setup ----
    void setDesktop(QVWidget* desktop) { desktop_ = desktop; }
    QVWidget* desktop() const { return desktop_.get(); }
    void setMainDockContainer(QVDockContainer* container);
    QVDockContainer* mainDockContainer() const;
    void setOwnerWindow(QVBaseWindow* owner);
    // The handle of the new type; kNone for an empty or taken name or when
    // 64 types are registered.
    Handle registerWindowType(const jx::ImmutableString& name, jx::Function<QVWindow*()> factory,
                              uint8_t flags, int32_t instanceLimit);
    WindowTypeRegistry& registry() { return registry_; }
    const WindowTypeRegistry& registry() const { return registry_; }
    jx::ImmutableString windowTypeName(uint32_t id) const { return registry_.windowTypeName(id); }
    void learnWindowTypeName(uint32_t id, const jx::ImmutableString& name) {
        registry_.learnWindowTypeName(id, name);
    }

    // ---- windows ----
    // A window of the type: a hidden one shown again, the open one when the
    // type is at its instance limit, else a new one from the factory placed
    // in the middle of the desktop. Null for an unknown handle, without a
    // desktop, with the pool used up or when the factory makes nothing.
    QVWindow* showWindow(Handle handle);
    QVWindow* showWindowById(uint32_t id);
    // Open and hidden windows of a type, and instances in use.
    int32_t openCount(Handle handle);
    int32_t hiddenCount(Handle handle);
    uint16_t usedInstances();
    struct OpenWindow {
        QVWindow* window;
        Handle type;
    };
    // The open windows of every type, in opening order per type.
    std::vector<OpenWindow> openWindows();
    // The type handle of an open window, or kNone.
    Handle typeOfWindow(const QVWidget* window);

    // ---- stored sets ----
    int32_t windowSetCount() const { return int32_t(windowSets_.size()); }
    WindowSet* windowSetAt(int32_t index) const;
    WindowSet* findWindowSet(uint32_t id) const;
    int32_t indexOfWindowSet(uint32_t id) const;
    // Stores a named set: in place of a stored set with its id, else at the
    // end; it becomes the current set.
    void storeWindowSet(std::unique_ptr<WindowSet> set);
    // Captures the live arrangement and stores it under the name.
    void saveCurrentWindowSetAs(const jx::ImmutableString& name);
    bool renameWindowSet(uint32_t id, const jx::ImmutableString& newName);
    bool deleteWindowSet(uint32_t id);
    bool moveWindowSet(uint32_t id, bool up);
    // Swaps two stored sets by index and tells no one (false for an index
    // out of range): a caller that reorders many tells setsChanged once.
    bool swapWindowSets(int32_t a, int32_t b);
    void notifySetsChanged() { changed(); }
    jx::ImmutableString proposeWindowSetName() const;
    void clearWindowSets();
    uint32_t currentSetId() const { return currentSetId_; }

    // ---- applying ----
    // Rearranges the live docks into the set's arrangement with animation:
    // windows that stay are reused, new ones are shown, dropped ones go.
    // Nothing happens without a desktop or while an application runs; the
    // set becomes the current one.
    void applyWindowSet(const WindowSet& target);
    // Applies the stored set and tells currentSetChanged. False, with
    // nothing changed, for an unknown id, a set that is not valid (the log
    // says why; it stays listed) or while an application runs.
    bool applyWindowSetById(uint32_t id);
    bool isApplying() const { return applying_; }

    // ---- the layouts document ----
    // Empties the node and writes the document into it: "last_layout",
    // "layouts" with every stored set, and the live arrangement as
    // "window_layout active_layout".
    void saveLayouts(QVNode* document);
    // Writes the document as a whole new file, made a set at a time: on
    // failure (logged, false) the file at the path is left as it was.
    bool saveLayoutsFile(jx::StringView path);
    // Replaces the stored sets with the "window_layout" children of the
    // document's "layouts" node. A document without one is logged and the
    // stored sets stay (false). With applyActive the current set is the one
    // "last_layout" names, otherwise none.
    bool loadLayouts(const QVNode* document, bool applyActive);
    // Reads a document of at most 4 MiB, without include directives, a
    // stored set at a time; false (logged, the stored sets kept) when it
    // cannot be read. Once its first stored set is read the document
    // replaces the stored sets (only an allocation can fail after that).
    bool loadLayoutsFile(jx::StringView path);
    QVNode* writeWindowSetNode(const WindowSet& set) const { return writeWindowSet(set, registry_); }

private:
    struct Instance {
        WidgetSafePtrT<QVWindow> window;
        WindowManager* manager = nullptr;
        Handle typeHandle = kNone;
    };
    uint16_t takeSlot();
    void releaseSlot(uint16_t slot);
    // Instances whose windows were deleted go back to the pool.
    void reclaimLostWindows();
    void place(QVWindow* window);
    void hideOnClose(uint16_t slot, CloseRequest& request);
    // Out of line: the emission's bookkeeping stays inside one call.
    void changed();
    void currentChanged();
    // Applies the document's top-level "window_layout active_layout" when
    // it reads.
    void applyActiveLayout(const QVNode* document);
    // loadLayouts over the sets `read` holds already (read while a file's
    // text was read) and the "window_layout" children the document's
    // "layouts" node still has.
    bool loadLayoutsFrom(const QVNode* document, bool applyActive, StoredLayoutsRead& read);

    WindowTypeRegistry registry_;
    Instance instances_[kPoolSize];
    uint16_t usedCount_ = 0;
    uint16_t slots_[kPoolSize];
    uint16_t slotPositions_[kPoolSize];
    std::vector<uint16_t> openInstances_[WindowTypeRegistry::kMaxTypes];
    std::vector<uint16_t> hiddenInstances_[WindowTypeRegistry::kMaxTypes];
    std::vector<std::unique_ptr<WindowSet>> windowSets_;
    WidgetSafePtrT<QVWidget> desktop_;
    WidgetSafePtrT<QVWidget> mainDockContainer_;
    WidgetSafePtrT<QVWidget> ownerWindow_;
    uint32_t currentSetId_ = 0;
    bool applying_ = false;
};

} // namespace qv
