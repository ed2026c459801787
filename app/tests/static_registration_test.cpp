// The start-up path installs what the libraries cannot install themselves:
// a static library's initialisers are dropped by the linker, so every hook
// must come from an explicit call.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "app/static_registration.h"

#include "app/clipboard.h"
#include "app/process_env.h"
#include "audio_ui/audio_visualizer.h"
#include "devtools/inspector/box_model_view.h"
#include "devtools/log_view/log_view_library.h"
#include "devtools/log_view/log_widget.h"
#include "devtools/text_editor/text_editor.h"
#include "sequencing/step_grid.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_source.h"
#include "ui/core/item_widget.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/creation/widgets_reader.h"
#include "ui/filebrowser/file_loader.h"
#include "ui/image/picture_widgets.h"
#include "ui/properties/box_layout_properties.h"
#include "ui/properties/class_tables.h"
#include "ui/properties/property_view.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_area_menu.h"
#include "ui/widgets/button.h"
#include "ui/widgets/scroll_container.h"

namespace {

// Creates a class the start-up batches registered, with the checks every
// plain registered class passes: no value type, its own name and type id.
std::unique_ptr<qv::QVWidget> createRegistered(const qv::WidgetFactoryRegistry& registry, const char* name) {
    const qv::WidgetFactoryEntry* entry = registry.findFactory(name);
    if (!entry) {
        ADD_FAILURE() << name << " is not registered";
        return nullptr;
    }
    EXPECT_EQ(entry->valueType, 0) << name;
    std::unique_ptr<qv::QVWidget> made(entry->create());
    if (!made) {
        ADD_FAILURE() << name << " creates nothing";
        return nullptr;
    }
    EXPECT_STREQ(made->getClassName(), name);
    EXPECT_EQ(made->getTypeId(), entry->typeId) << name;
    return made;
}

TEST(StaticRegistration, FrameworkLibrariesInstallTheRootAndBoxLayoutTables) {
    qv::setWidgetPropertyTableSource(nullptr);
    qv::setBoxLayoutPropertyTableSource(nullptr);
    qv::installFrameworkLibraries();
    EXPECT_EQ(qv::QVWidget().getProperties(), qv::widgetPropertyTable());
    EXPECT_EQ(qv::QVBoxLayout().getProperties(), qv::boxLayoutPropertyTable());
}

TEST(StaticRegistration, FrameworkLibrariesInstallTheBaseAttributeReader) {
    auto* const saved = qv::QVWidget::inflateBaseAttributesHook;
    qv::QVWidget::inflateBaseAttributesHook = nullptr;
    qv::installFrameworkLibraries();
    EXPECT_EQ(qv::QVWidget::inflateBaseAttributesHook, &qv::inflateBaseAttributes);
    qv::QVWidget::inflateBaseAttributesHook = saved;
}

// The audio kit registers once per process, into the process's registry
// (the one the process environment runs the batches into); a registry made
// later gets none of it.
TEST(StaticRegistration, FrameworkLibrariesRegisterTheAudioKitOnce) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry& registry = qv::processWidgetFactories();
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* knob = registry.findFactory("QVKnob");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->valueType, 2);
    EXPECT_NE(registry.findFactory("QVButton"), nullptr);
    qv::WidgetFactoryRegistry later;
    qv::runStartupWidgetBatches(later);
    EXPECT_EQ(later.findFactory("QVKnob"), nullptr);
    EXPECT_NE(later.findFactory("QVButton"), nullptr);
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheSpectrumAnalyzer) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry& registry = qv::processWidgetFactories();
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* entry = registry.findFactory("QVSpectrumAnalyzer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueType, 0);
    EXPECT_EQ(entry->properties, qv::scrollContainerPropertyTable());
    qv::QVWidget* made = entry->create();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "QVSpectrumAnalyzer");
    EXPECT_NE(qv::queryAudioVisualizer(made), nullptr);
    delete made;
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheListTypesAfterTheStandardWidgets) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* button = registry.findFactory("QVButton");
    const qv::WidgetFactoryEntry* row = registry.findFactory("QVListRow");
    const qv::WidgetFactoryEntry* layout = registry.findFactory("QVListBoxLayout");
    const qv::WidgetFactoryEntry* box = registry.findFactory("QVListBox");
    ASSERT_TRUE(button && row && layout && box);
    EXPECT_LT(button, row);
    EXPECT_LT(row, layout);
    EXPECT_LT(layout, box);
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheMenusBetweenPicturesAndLists) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* shape = registry.findFactory("QVShape");
    const qv::WidgetFactoryEntry* button = registry.findFactory("QVMenuButton");
    const qv::WidgetFactoryEntry* bar = registry.findFactory("QVMenuBar");
    const qv::WidgetFactoryEntry* row = registry.findFactory("QVListRow");
    const qv::WidgetFactoryEntry* toggle = registry.findFactory("QVToggleContainer");
    ASSERT_TRUE(shape && button && bar && row && toggle);
    EXPECT_LT(shape, button);
    EXPECT_EQ(button, toggle + 1) << "the menus follow the toggle container";
    EXPECT_EQ(bar, button + 1);
    EXPECT_LT(bar, row);
    EXPECT_NE(qv::textAreaMenuMakers().make, nullptr) << "text areas open their context menus";
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheDockingClasses) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    for (const char* name : {"QVDockContainer", "QVDockWindow", "QVDockContainerWindow"}) {
        const std::unique_ptr<qv::QVWidget> made = createRegistered(registry, name);
        ASSERT_NE(made, nullptr) << name;
        if (std::string_view(name) == "QVDockWindow") {
            EXPECT_EQ(made->getTypeDepth(), 6);
            const std::vector<const char*> names = made->typeNameChain();
            const std::vector<std::string_view> chain(names.begin(), names.end());
            const std::vector<std::string_view> expected = {
                "TypedObject",  "QVWidget", "QVResourceWidget", "QVBaseActivatingWidget",
                "QVBaseWindow", "QVWindow", "QVDockWindow"};
            EXPECT_EQ(chain, expected);
        }
    }
}

TEST(StaticRegistration, TheWindowSetDropdownComesLastAmongTheExtraClasses) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* ruler = registry.findFactory("QVRuler");
    const qv::WidgetFactoryEntry* dropdown = registry.findFactory("QVWindowSetSelectDropdown");
    ASSERT_TRUE(ruler && dropdown);
    EXPECT_LT(ruler, dropdown);
    EXPECT_EQ(dropdown->valueType, 4);
    EXPECT_EQ(dropdown->properties, registry.findFactory("QVComboBox")->properties);
    const std::unique_ptr<qv::QVWidget> made(dropdown->create());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "QVWindowSetSelectDropdown");
    EXPECT_EQ(made->getTypeId(), dropdown->typeId);
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheTextEditor) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* entry = registry.findFactory("QVTextEditor");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueType, 1);
    std::unique_ptr<qv::QVWidget> made(entry->create());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "QVTextEditor");
    EXPECT_EQ(made->getProperties(), qv::textEditorPropertyTable());
}

TEST(StaticRegistration, TheDeveloperToolsRegisterTheBoxModelView) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    EXPECT_EQ(registry.entryAt(0).name, "QVWidget");
    const qv::WidgetFactoryEntry* entry = registry.findFactory("CSSBoxModelView");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->typeId, qv::CSSBoxModelView::staticTypeId());
    std::unique_ptr<qv::QVWidget> made(entry->create());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), "CSSBoxModelView");
}

TEST(StaticRegistration, FrameworkLibrariesRegisterTheLogViewAndItsSinkHook) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const std::unique_ptr<qv::QVWidget> made = createRegistered(registry, "QVLogWidget");
    ASSERT_NE(made, nullptr);
    const std::vector<const char*> names = made->typeNameChain();
    const std::vector<std::string_view> chain(names.begin(), names.end());
    const std::vector<std::string_view> expected = {
        "TypedObject",       "QVWidget",   "QVScrollContainerBase", "QVScrollContainer", "QVListBoxBase",
        "QVListViewVirtual", "QVLogWidget"};
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(registry.findFactory("QVLogWidget")->properties, qv::logWidgetPropertyTable());
    EXPECT_EQ(qv::contextDebugLogSink(), nullptr) << "no UI context on this thread";
}

TEST(StaticRegistration, FrameworkLibrariesRegisterThePictureWidgets) {
    qv::installFrameworkLibraries();
    EXPECT_EQ(qv::pictureImageTable(), &qv::ProcessEnv::instance().imageRepTable());
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    ASSERT_GT(registry.entryCount(), 0u);
    EXPECT_EQ(registry.entryAt(0).name, "QVWidget") << "the widget core's batch stays first";
    for (const char* name : {"QVImageWidget", "QVSVGWidget", "QVShape"}) {
        const qv::WidgetFactoryEntry* entry = registry.findFactory(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->valueType, 0) << name;
    }
}

TEST(StaticRegistration, TheKitsBatchHasTheSequencingEditors) {
    qv::installFrameworkLibraries();
    qv::WidgetFactoryRegistry& registry = qv::processWidgetFactories();
    qv::runStartupWidgetBatches(registry);
    for (const char* name : {"QVStepGrid", "QVStepValueLane", "QVNoteGrid", "QVPianoRoll"})
        EXPECT_NE(createRegistered(registry, name), nullptr) << name;
    EXPECT_EQ(registry.findFactory("QVStepGrid")->properties, qv::registerStepGridProperties());
}

TEST(StaticRegistration, EditFieldsWithTheirScrollBars) {
    qv::installFrameworkLibraries();
    EXPECT_NE(qv::editFieldScrollBarMakers().make, nullptr) << "the standard widgets make the field's bars";
    qv::WidgetFactoryRegistry registry;
    qv::runStartupWidgetBatches(registry);
    const qv::WidgetFactoryEntry* field = registry.findFactory("QVEditField");
    const qv::WidgetFactoryEntry* label = registry.findFactory("QVLabel");
    ASSERT_TRUE(field && label);
    EXPECT_EQ(field->valueType, 1);
    EXPECT_LT(field, label);
    qv::QVEditFieldCustom made;
    ASSERT_NE(made.verticalBar, nullptr);
    EXPECT_EQ(made.verticalBar->widget().getAxis(), 1);
    EXPECT_EQ(made.verticalBar->widget().parent, &made);
}

// The file browser's loaders share the process thread pool, grown to the
// two workers their loads and peeks need.
TEST(StaticRegistration, FileBrowserLoadsRunOnTheProcessPool) {
    qv::setFileBrowserHost({});
    qv::installFrameworkLibraries();
    qv::async::ThreadPool& pool = qv::fileBrowserThreadPool(2);
    EXPECT_EQ(&pool, &qv::ProcessEnv::instance().threadPool());
    // A process environment that was shut down earlier in this program
    // refuses workers; otherwise the loaders get their two.
    if (!pool.isShutDown()) {
        EXPECT_GE(pool.workerCount(), 2u);
    }
}

TEST(StaticRegistration, StyledTextUsesTheApplicationsClipboard) {
    qv::installFrameworkLibraries();
    EXPECT_EQ(qv::styleEditClipboard().getText, &qv::getClipboardText);
    EXPECT_EQ(qv::styleEditClipboard().setText, &qv::setClipboardText);
}

// The default item row shows its text in a label and its image and
// submenu arrow in icons.
TEST(StaticRegistration, TheDefaultItemRowIsALabelAndIcons) {
    qv::installFrameworkLibraries();
    qv::QVSimpleLayoutItemWidget row;
    auto* label = jx::typedObjectCast<qv::QVLabel>(row.label);
    auto* icon = jx::typedObjectCast<qv::QVIcon>(row.icon);
    auto* arrow = jx::typedObjectCast<qv::QVIcon>(row.arrow);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(label->getTextAlign(), 1);
    row.update(QVID("disk"), jx::ImmutableString("Save"), true);
    EXPECT_EQ(label->getText().sv(), "Save");
    EXPECT_EQ(icon->getIcon(), QVID("disk"));
    EXPECT_TRUE(icon->hasClass(QVID("disk")));
    EXPECT_TRUE(arrow->hasClass(QVID("menu-arrow")));
    EXPECT_EQ(row.firstChild(), icon);
    EXPECT_EQ(row.lastChild(), arrow);
    row.update(QVID(), jx::ImmutableString("Save"), false);
    EXPECT_EQ(row.childCount(), 1);
    EXPECT_FALSE(icon->hasClass(QVID("disk")));
}

// Inline editing starts with the value's text selected, whatever its type.
TEST(StaticRegistration, InlineTextEditorsSelectTheirTextOnFocus) {
    qv::installFrameworkLibraries();
    ASSERT_NE(qv::ItemSource::valueEditorFactory, nullptr);
    jx::Variant text, real, whole;
    text.setString(jx::ImmutableString("abc"));
    real.setDouble(2.5);
    whole.setInt(7);
    for (const jx::Variant* v : {&text, &real, &whole}) {
        std::unique_ptr<qv::QVWidget> editor(qv::ItemSource::valueEditorFactory(*v));
        auto* field = jx::typedObjectCast<qv::QVEditFieldCustom>(editor.get());
        ASSERT_NE(field, nullptr) << v->type();
        EXPECT_TRUE(field->getFocusSelectAll()) << v->type();
    }
    std::unique_ptr<qv::QVWidget> plain(qv::ItemSource::valueEditorFactory(text));
    EXPECT_NE(jx::typedObjectCast<qv::QVEditField>(plain.get()), nullptr);
    EXPECT_EQ(plain->getText().sv(), "abc");
}

} // namespace
