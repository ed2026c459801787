#include "audio_ui/audio_visualizer.h"

#include <gtest/gtest.h>

#include "audio/audio_tap.h"
#include "ui/core/widget.h"

namespace qv {
namespace {

// A view with the interface as its second base: the interface pointer is
// not the object's address, so a plain cast would be wrong.
class TestVisualizerView : public QVWidget, public IAudioVisualizer {
public:
    void setAudioSource(qva::VisualizerAudioSource* s) override { source = s; }
    bool isOfTypeIdOrInterface(jx::TypeId id) const override {
        return id == IAudioVisualizer::interfaceTypeId() || QVWidget::isOfTypeIdOrInterface(id);
    }
    void* queryInterface(jx::TypeId id) override {
        if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
        return QVWidget::queryInterface(id);
    }
    qva::VisualizerAudioSource* source = nullptr;
};

class SilentSource : public qva::VisualizerAudioSource {
public:
    double sampleRate() const override { return 48000.0; }
    uint32_t channelCount() const override { return 2; }
    uint64_t writePosition() const override { return 0; }
    void readSamples(uint32_t, float*, uint64_t, uint64_t) const override {}
};

TEST(AudioVisualizer, FoundThroughTheInterfaceQuery) {
    TestVisualizerView view;
    IAudioVisualizer* v = queryAudioVisualizer(&view);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, static_cast<IAudioVisualizer*>(&view));
    SilentSource tap;
    v->setAudioSource(&tap);
    EXPECT_EQ(view.source, &tap);
    v->setAudioSource(nullptr);
    EXPECT_EQ(view.source, nullptr);

    QVWidget plain;
    EXPECT_EQ(queryAudioVisualizer(&plain), nullptr);
    EXPECT_EQ(queryAudioVisualizer(nullptr), nullptr);
}

// One visualizer three levels down, among plain widgets: the walk reaches
// it, a null source detaches it, and a null tree reaches nothing.
TEST(AudioVisualizer, AttachVisualizersWalksTheWholeTree) {
    auto* top = new QVWidget();
    auto* a = new QVWidget();
    auto* b = new QVWidget();
    auto* deep = new TestVisualizerView();
    top->insertChild(a, 0, nullptr, 0);
    a->insertChild(b, 0, nullptr, 0);
    b->insertChild(deep, 0, nullptr, 0);
    a->insertChild(new QVWidget(), 0, nullptr, 0);
    SilentSource tap;
    EXPECT_EQ(attachVisualizers(nullptr, &tap), 0);
    EXPECT_EQ(attachVisualizers(top, &tap), 1);
    EXPECT_EQ(deep->source, &tap);
    EXPECT_EQ(attachVisualizers(top, nullptr), 1);
    EXPECT_EQ(deep->source, nullptr);

    // A visualizer inside a visualizer: both count.
    auto* inner = new TestVisualizerView();
    deep->insertChild(inner, 0, nullptr, 0);
    EXPECT_EQ(attachVisualizers(top, &tap), 2);
    EXPECT_EQ(inner->source, &tap);
    delete top;
}

} // namespace
} // namespace qv
