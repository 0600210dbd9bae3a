/*
 * Strips blanks, control characters and full stops from a message's end, unit by unit.
 */
#include "platform/system_error.h"

namespace tandrel {

std::u16string TrimSystemMessage(std::u16string message) {
  while (!message.empty() && (message.back() <= u' ' || message.back() == u'.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace tandrel
