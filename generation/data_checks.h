// The checks of a data file's shape that a strict run adds: a data file that is empty, that
// is not well-formed XML, or that holds no <variable name="…"> refuses the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generation/xml_document.h"
#include "platform/exceptions.h"

namespace tandrel {

// A data file a run cannot take: the message says why.
class EDataRefused : public Exception {
 public:
  using Exception::Exception;
};

// Refuses, each with its own reason, data that is empty (nothing but blanks and line breaks),
// data that is not well-formed XML (the fault's line and column), and data that holds no
// <variable name="…"> (hasVariables false), naming a tag of another spelling when there is one.
void RefuseUnsoundData(std::u16string_view dataText, const std::optional<XmlFault>& fault,
                       bool hasVariables);

// Read as XML ("TolkXml=1"), data that is not well formed cannot be read at all.
[[noreturn]] void RefuseMalformedXml(const XmlFault& fault);

}  // namespace tandrel
