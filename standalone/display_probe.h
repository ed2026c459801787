#pragma once
// Whether the X display named by $DISPLAY answers (a connection opens).
namespace ostrel {

bool xDisplayAnswers();

} // namespace ostrel
