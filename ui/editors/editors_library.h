#pragma once
// The value editors library's start-up registration: its install function
// adds the batch that registers the number classes after the standard
// widgets' and the lists' batches.
namespace qv {

class WidgetFactoryRegistry;

// Registers the number classes in the framework's order; runs once however
// often it is called.
void registerValueEditorWidgets(WidgetFactoryRegistry& registry);
// Adds registerValueEditorWidgets to the start-up batches.
void installValueEditorTypes();

} // namespace qv
