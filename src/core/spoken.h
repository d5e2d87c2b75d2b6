// What a screen reader says of the main window and the dialog's fields:
// the displays' time in words, and a field named by its label.
#pragma once

#include "countdown.h"

#include <string>
#include <string_view>

namespace offtide {

// "1 hour 29 minutes left", "Paused, 5 minutes left", "Waiting for the
// system" ... in words of hours and minutes only, so it changes at most
// once a minute while counting, and at each change of state.
std::string SpokenTimeLeft(const Countdown& countdown);

// A label's caption as the name of the field it stands for: without the
// blanks that place it and without its colon ("   时:" is "时").
std::string FieldName(std::string_view labelCaption);

}  // namespace offtide
