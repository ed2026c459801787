#include "instrument_ui/editor_hosting.h"

#include "audio/audio_tap.h"
#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/audio_visualizer.h"
#include "editor_shell/scale_container.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "ui/core/widget.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/widgets/windows/css_root_widget.h"

namespace qv {

namespace {

// The kit's row of the scale container.
constexpr size_t kScaleContainerRow = 15;

// The style context of the nearest CSS root at or above the widget, made
// its own first; null when there is none.
StyleContext* nearestRootStyleContext(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent) {
        auto* root = jx::typedObjectCast<QVCSSRootWidget>(w);
        if (!root) continue;
        root->holder.ensureOwnContext(*root);
        return root->holder.context;
    }
    return nullptr;
}

} // namespace

QVWidget* openEditorView(qva::PluginRuntime* runtime, ParamBinder& binder, qva::Editor* editor,
                         QVWidget* parent) {
    binder.attachRuntime(runtime);
    if (!editor || !parent) return nullptr;
    binder.setEditor(editor);
    const qva::ParameterRow* rows = nullptr;
    uint32_t count = 0;
    if (const qva::PluginDescriptor* d = runtime ? runtime->descriptor() : nullptr) {
        rows = d->parameters;
        count = d->parameterCount;
    }
    if (rows) registerParamKeyList(rows, count);
    ParamEnumScope scope(rows, count);
    qva::EditorContext context;
    context.runtime = runtime;
    context.binder = &binder;
    context.styleContext = nearestRootStyleContext(parent);
    QVWidget* view = editor->buildView(context);
    if (!view) return nullptr;
    view->setRectInMargins(parent->getContentRect());
    view->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                     QVWidget::kGravityBottom);
    parent->insertChild(view, 0, nullptr, 0);
    bindParameterWidgets(view, context);
    binder.setRoot(view);
    attachVisualizers(view, runtime ? runtime->tap() : nullptr);
    view->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(view, 0);
    return view;
}

void provideEditorKitClasses() {
    if (audioKitRow(kScaleContainerRow).filled()) return;
    AudioKitClass row;
    row.name = kAudioKitRowNames[kScaleContainerRow - 1];
    row.create = &createScaleContainer;
    row.typeId = QVScaleContainer::staticTypeId();
    row.properties = &scaleContainerPropertyTable;
    provideAudioKitClass(kScaleContainerRow, row);
}

void registerAudioWidgetClasses() {
    provideEditorKitClasses();
    registerAudioKitWidgets();
    registerParamWidgetClasses(processWidgetFactories());
}

} // namespace qv
