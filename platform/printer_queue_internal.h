// Pieces shared by the spooler and network halves of printing: how their messages name a
// printer and a timeout.
#pragma once

#include <chrono>
#include <string>

namespace tandrel {

// The printer's name as messages show it: «Zebra».
std::u16string Quoted(const std::u16string& printer);

// A timeout as messages show it: "3 sekunder".
std::u16string Seconds(std::chrono::seconds timeout);

}  // namespace tandrel
