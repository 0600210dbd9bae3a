#include "generation/expansion_reference.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "generation/expansion_rules.h"
#include "platform/text_case.h"

namespace tandrel {

namespace {

// Where each character of the text came from: the set of placeholder names (upper case)
// whose values brought it in, directly or through other values. The template's own text
// has the empty set. Sets are interned so that each character carries a small number.
class Origins {
 public:
  using Names = std::set<std::u16string>;
  using Id = std::uint32_t;

  Origins() { Intern({}); }

  const Names& Of(Id id) const { return *sets_[id]; }

  Id Intern(const Names& names) {
    const auto [it, added] = ids_.try_emplace(names, static_cast<Id>(sets_.size()));
    if (added) {
      sets_.push_back(&it->first);
    }
    return it->second;
  }

 private:
  std::map<Names, Id> ids_;
  std::vector<const Names*> sets_;
};

}  // namespace

std::u16string ExpandPlaceholdersReference(std::u16string templateText,
                                           const PlaceholderLookup& lookup,
                                           std::uint64_t maxBytes) {
  if (Utf8Size(templateText) > maxBytes) {
    ThrowTooLarge();
  }
  Origins origins;
  std::vector<Origins::Id> origin(templateText.size(), 0);

  for (;;) {
    const std::size_t P1 = templateText.find(u'[');
    if (P1 == std::u16string::npos) {
      break;
    }
    // A "]" ahead of the first "[" is plain text: the placeholder closes at the first "]"
    // after its "[". A "[" with no "]" after it is plain text, and so is every later one.
    const std::size_t P2 = templateText.find(u']', P1 + 1);
    if (P2 == std::u16string::npos) {
      break;
    }
    const std::u16string name = templateText.substr(P1 + 1, P2 - P1 - 1);
    const std::u16string value = lookup(name);
    const std::u16string placeholder = u"[" + name + u"]";
    const std::u16string upperName = AnsiUpperCase(name);

    std::u16string next;
    std::uint64_t nextSize = 0;
    const auto append = [&](std::u16string_view piece) {
      next += piece;
      nextSize += Utf8Size(piece);
      if (nextSize > maxBytes) {
        ThrowTooLarge();
      }
    };
    std::vector<Origins::Id> nextOrigin;
    next.reserve(templateText.size());
    nextOrigin.reserve(templateText.size());
    std::size_t from = 0;
    for (const std::size_t at : FindAllIgnoringCase(templateText, placeholder)) {
      append(std::u16string_view(templateText).substr(from, at - from));
      nextOrigin.insert(nextOrigin.end(), origin.begin() + static_cast<std::ptrdiff_t>(from),
                        origin.begin() + static_cast<std::ptrdiff_t>(at));

      Origins::Names brought;
      for (std::size_t k = at; k < at + placeholder.size(); ++k) {
        const auto& names = origins.Of(origin[k]);
        brought.insert(names.begin(), names.end());
      }
      if (brought.contains(upperName)) {
        // Replacing it would bring the same placeholder back again, without end.
        ThrowPlaceholderLoop(std::u16string_view(templateText).substr(at, placeholder.size()));
      }
      brought.insert(upperName);
      append(value);
      nextOrigin.insert(nextOrigin.end(), value.size(), origins.Intern(brought));
      from = at + placeholder.size();
    }
    append(std::u16string_view(templateText).substr(from));
    nextOrigin.insert(nextOrigin.end(), origin.begin() + static_cast<std::ptrdiff_t>(from),
                      origin.end());
    templateText = std::move(next);
    origin = std::move(nextOrigin);
  }
  return templateText;
}

}  // namespace tandrel
