/*
 * Refuses a data file by throwing EDataRefused with a Norwegian message, and returns quietly when
 * there is nothing to object to. The checks run from the most basic fault to the most specific,
 * and the first that fails gives the reason.
 */
#include "generation/data_checks.h"

#include "generation/xml_warnings.h"

namespace tandrel {

namespace {

constexpr std::u16string_view kNotWritten = u"Printerfilen er ikke skrevet: ";

}  // namespace

void RefuseUnsoundData(std::u16string_view dataText, const std::optional<XmlFault>& fault,
                       bool hasVariables) {
  // Tested before the XML fault, so that a blank file is reported as empty and not as malformed.
  if (dataText.find_first_not_of(u" \t\r\n") == std::u16string_view::npos) {
    throw EDataRefused(std::u16string(kNotWritten) + u"datafilen er tom (streng kontroll)");
  }
  if (fault) {
    throw EDataRefused(std::u16string(kNotWritten) + u"datafilen er ikke gyldig XML (" +
                       XmlFaultText(*fault) + u"; streng kontroll)");
  }
  if (hasVariables) {
    return;
  }
  std::u16string message = std::u16string(kNotWritten) +
                           u"datafilen har ingen <variable name=\"\u2026\"> (streng kontroll)";
  // Just the first near miss is named, to keep the message short.
  if (const auto nearMisses = FindNearMissTags(dataText, false); !nearMisses.empty()) {
    message += u"; " + NearMissText(nearMisses.front(), false);
  }
  throw EDataRefused(message);
}

void RefuseMalformedXml(const XmlFault& fault) {
  throw EDataRefused(std::u16string(kNotWritten) + u"datafilen er ikke gyldig XML (" +
                     XmlFaultText(fault) + u") og kan ikke leses som XML (TolkXml=1)");
}

}  // namespace tandrel
