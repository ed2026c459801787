#pragma once
// The piano roll's tests: a focused 1000 x 600 roll filling the main
// viewport, counting its change notices, and a note builder.
#include <string>
#include <vector>

#include "seq_fixture.h"
#include "sequencing/piano_roll.h"

namespace qv::test {

inline seq::PianoRollNote rollNote(int32_t pitch, int64_t start, int64_t length) {
    seq::PianoRollNote n;
    n.pitch = uint8_t(pitch);
    n.start = start;
    n.length = length;
    return n;
}

class PianoRollFixture : public SequencingTest {
protected:
    void SetUp() override {
        SequencingTest::SetUp();
        if (IsSkipped()) return;
        setFrame(main, 100, 50, 1000, 600);
        panel->setRect({0, 0, 1000, 600});
        roll = make<QVPianoRoll>({0, 0, 1000, 600});
        roll->onChanged = [this] { ++changes; };
        roll->onStatusText = [this](const char* t) { statuses.push_back(t); };
        QVWidget::setFocusedWidget(roll, 2);
    }
    void add(int32_t pitch, int64_t start, int64_t length, bool selected = false) {
        roll->document->addNote(rollNote(pitch, start, length), selected);
    }
    QVPianoRoll* roll = nullptr;
    int changes = 0;
    std::vector<std::string> statuses;
};

} // namespace qv::test
