#pragma once
// The system's text for an error code.
#include <cstddef>
#include <string>

// Sets text to the system's message for the errno value code and returns its length; 0 (and an empty text) when
// the system knows no such code.
std::size_t FormatErrorMessage(std::string& text, int code);
