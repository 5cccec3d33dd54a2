#pragma once
// Where a network object writes its operational lines (the program's log); nothing is written while unset.
#include <functional>
#include <string>

using NetLogSink = std::function<void(const std::string& line)>;
