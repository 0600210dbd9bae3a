#include "generation/expansion.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generation/expansion_any_shape.h"
#include "generation/expansion_rules.h"
#include "platform/text_case.h"
#include "platform/unicode.h"

// How the expansion reaches the pass-by-pass result in one left-to-right walk.
//
// A text is well formed when each "[" meets a "]" before the next "[". In such a text every
// occurrence of a bracketed name is exactly one placeholder "[" ... "]", and a text joined
// from well-formed pieces is well formed again, so nothing can join across a value. When
// the template (up to a last "[" that has no "]" after it) and every value are well formed,
// the passes of the loop can be replayed without rewriting the text:
//
// - The loop's next pass always takes the leftmost placeholder that no pass has replaced
//   yet. Walking the text from the left, descending into each value where it replaces its
//   placeholder, meets these placeholders in the same order.
// - A placeholder brought in by pass c is replaced by the first later pass of its name,
//   letter case aside. When no such pass has happened by the time the walk reaches it, it
//   is the leftmost placeholder of the text, and the loop's next pass is its own: the name
//   is looked up with its spelling.
// - Every copy of one pass's value is expanded the same way, since all copies came in at
//   the same moment; the first is expanded once and the others copy its result.
// - The loop's text at every pass is measured without being built: each name counts the
//   occurrences that wait for their pass and their UTF-8 size.
// - A placeholder inside its own value, directly or through other values, is one whose name
//   is among the passes being expanded around it.
// - The result can be written as UTF-8 straight away, piece by piece, copies included, when
//   no piece holds a surrogate: only then is each piece's UTF-8 the same wherever it stands.
//
// Anything outside that shape (a stray "[" in the template or any "[" in a value that does
// not meet its "]" before the next "[") runs through ExpandAnyShape, which is then given the
// values already looked up, so that every name is still asked once per pass.

namespace tandrel {

namespace {

using PassId = std::uint32_t;  // passes count from 1; 0 stands for the template's own text
using NameId = std::uint32_t;
constexpr std::size_t kNotYet = std::numeric_limits<std::size_t>::max();

// A placeholder of a value: "[" at open, "]" at close.
struct Placeholder {
  std::size_t open;
  std::size_t close;
  NameId name;
  PassId pass = 0;  // the pass that replaces it, once known
};

struct Pass {
  NameId name;
  std::u16string spelling;  // the name as it was asked for
  std::u16string value;
  std::vector<Placeholder> placeholders;
  std::size_t length = 0;         // the value's length with all its placeholders filled
  std::size_t written = kNotYet;  // where the result holds the filled value first
  std::size_t writtenLength = 0;  // and its length there, in the result's code units
};

// A placeholder name, letter case aside.
struct Name {
  std::vector<PassId> passes;           // the passes that replaced it, in order
  std::uint64_t waiting = 0;            // occurrences in the loop's text that wait for a pass
  std::uint64_t waitingBytes = 0;       // their size in UTF-8
  std::uint32_t expanding = 0;          // passes of this name whose values are being expanded
  std::u16string_view firstInTemplate;  // its first spelling in the template
};

// The next "[" or "]" from position `from`, or npos.
std::size_t FindBracket(std::u16string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == u'[' || text[i] == u']') {
      return i;
    }
  }
  return std::u16string_view::npos;
}

constexpr NameId kNoName = std::numeric_limits<NameId>::max();

// Name ids by exact spelling, for the placeholders of a long template: open addressing in a
// table of a power-of-two size, each slot keeping its spelling's hash, so that a look-up
// mostly reads one slot and one spelling. The spellings stay in the texts they came from.
class SpellingIndex {
 public:
  // The id of the spelling, kNoName (to be set) the first time it is asked for.
  NameId& Find(std::u16string_view spelling) {
    if (2 * (used_ + 1) > slots_.size()) {
      Grow();
    }
    const std::size_t hash = std::hash<std::u16string_view>()(spelling);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.id == kEmpty) {
        slot = {hash, spelling, kNoName};
        ++used_;
        return slot.id;
      }
      if (slot.hash == hash && slot.spelling == spelling) {
        return slot.id;
      }
    }
  }

 private:
  static constexpr NameId kEmpty = kNoName - 1;
  struct Slot {
    std::size_t hash = 0;
    std::u16string_view spelling;
    NameId id = kEmpty;
  };

  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.id != kEmpty) {
        std::size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].id != kEmpty) {
          i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = slot;
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

class Expansion {
 public:
  Expansion(const std::u16string& mal, const PlaceholderLookup& lookup, std::uint64_t maxBytes)
      : mal_(mal), lookup_(lookup), maxBytes_(maxBytes) {}

  // The template's placeholders and the size of the loop's first text. False when the
  // template is not well formed.
  bool ReadTemplate();
  // Takes every pass in the loop's order. False when a value is not well formed.
  bool TakePasses();
  bool HasPlaceholders() const { return !templatePlaceholders_.empty(); }
  // The result: the template with every placeholder filled, as UTF-16 (std::u16string) or
  // UTF-8 (std::string). Call once, last.
  template <typename Text>
  Text Write();

  // The passes taken so far, names and values, in their order.
  std::deque<Pass>& Passes() { return passes_; }

 private:
  NameId NameOf(std::u16string_view spelling);
  // The pass that replaces a placeholder of the name brought in by pass `since`: an earlier
  // one, or a new one asked for with the spelling. Nothing when the new value is not well
  // formed.
  std::optional<PassId> PassFor(NameId name, PassId since, std::u16string_view spelling);
  void Measure(Pass& pass, NameId name);
  bool Expand(PassId first);
  template <typename Text>
  void WriteFilled(Text& out, PassId first);

  const std::u16string& mal_;
  const PlaceholderLookup& lookup_;
  const std::uint64_t maxBytes_;
  std::vector<std::uint32_t> templatePlaceholders_;  // their names, then their passes
  std::size_t literalLength_ = 0;                    // the template's text outside them
  std::uint64_t bytes_ = 0;                          // the size of the loop's text in UTF-8
  bool surrogates_ = false;  // the template or a value holds a surrogate code unit
  std::deque<Pass> passes_;  // pass n at index n - 1
  std::vector<Name> names_;
  SpellingIndex bySpelling_;
  std::unordered_map<std::u16string, NameId> byUpperCase_;
};

NameId Expansion::NameOf(std::u16string_view spelling) {
  NameId& id = bySpelling_.Find(spelling);
  if (id == kNoName) {
    const auto [upper, added] =
        byUpperCase_.try_emplace(AnsiUpperCase(spelling), static_cast<NameId>(names_.size()));
    if (added) {
      names_.emplace_back();
    }
    id = upper->second;
  }
  return id;
}

bool Expansion::ReadTemplate() {
  const std::u16string_view text(mal_);
  bytes_ = Utf8Size(text);
  if (bytes_ > maxBytes_) {
    ThrowTooLarge();
  }
  surrogates_ = HasSurrogate(text);
  const std::size_t lastClose = text.rfind(u']');
  literalLength_ = text.size();
  for (std::size_t open = text.find(u'['); open != std::u16string_view::npos;
       open = text.find(u'[', open + 1)) {
    if (lastClose == std::u16string_view::npos || open > lastClose) {
      break;
    }
    const std::size_t close = FindBracket(text, open + 1);
    if (text[close] == u'[') {
      return false;
    }
    const std::u16string_view spelling = text.substr(open + 1, close - open - 1);
    const NameId id = NameOf(spelling);
    Name& name = names_[id];
    if (name.waiting == 0) {
      name.firstInTemplate = spelling;
    }
    name.waiting += 1;
    name.waitingBytes += Utf8Size(spelling) + 2;
    templatePlaceholders_.push_back(id);
    literalLength_ -= close - open + 1;
    open = close;
  }
  // Kept until the result is written: no more room than it needs.
  templatePlaceholders_.shrink_to_fit();
  return true;
}

std::optional<PassId> Expansion::PassFor(NameId name, PassId since, std::u16string_view spelling) {
  {
    const std::vector<PassId>& passes = names_[name].passes;
    if (const auto later = std::upper_bound(passes.begin(), passes.end(), since);
        later != passes.end()) {
      if (names_[name].expanding > 0) {
        ThrowPlaceholderLoop(u"[" + std::u16string(spelling) + u"]");
      }
      return *later;
    }
  }
  Pass& pass = passes_.emplace_back();
  pass.name = name;
  pass.spelling = spelling;
  pass.value = lookup_(pass.spelling);
  const std::u16string_view value(pass.value);
  surrogates_ = surrogates_ || HasSurrogate(value);
  for (std::size_t open = value.find(u'['); open != std::u16string_view::npos;
       open = value.find(u'[', open + 1)) {
    const std::size_t close = FindBracket(value, open + 1);
    if (close == std::u16string_view::npos || value[close] == u'[') {
      return std::nullopt;
    }
    pass.placeholders.push_back({open, close, NameOf(value.substr(open + 1, close - open - 1))});
    open = close;
  }
  if (names_[name].expanding > 0) {
    ThrowPlaceholderLoop(u"[" + pass.spelling + u"]");
  }
  Measure(pass, name);
  const auto id = static_cast<PassId>(passes_.size());
  names_[name].passes.push_back(id);
  return id;
}

// The loop's text after the pass: every waiting occurrence of the name gives way to the
// value, whose placeholders then wait in as many copies.
void Expansion::Measure(Pass& pass, NameId name) {
  Name& replaced = names_[name];
  const std::uint64_t copies = replaced.waiting;
  const std::uint64_t valueBytes = Utf8Size(pass.value);
  if (valueBytes > 0 && copies > maxBytes_ / valueBytes) {
    ThrowTooLarge();
  }
  bytes_ = bytes_ - replaced.waitingBytes + copies * valueBytes;
  if (bytes_ > maxBytes_) {
    ThrowTooLarge();
  }
  replaced.waiting = 0;
  replaced.waitingBytes = 0;
  const std::u16string_view value(pass.value);
  for (const Placeholder& p : pass.placeholders) {
    Name& brought = names_[p.name];
    brought.waiting += copies;
    brought.waitingBytes += copies * Utf8Size(value.substr(p.open, p.close - p.open + 1));
  }
}

// Expands the value of a new pass, and of every new pass its placeholders lead to, each
// before going on after it, as the loop takes them. False when a value is not well formed.
bool Expansion::Expand(PassId first) {
  struct Frame {
    PassId pass;
    std::size_t next = 0;
  };
  std::vector<Frame> frames;
  const auto enter = [&](PassId id) {
    Pass& pass = passes_[id - 1];
    pass.length = pass.value.size();
    for (const Placeholder& p : pass.placeholders) {
      pass.length -= p.close - p.open + 1;
    }
    names_[pass.name].expanding += 1;
    frames.push_back({id});
  };
  enter(first);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    Pass& pass = passes_[frame.pass - 1];
    if (frame.next == pass.placeholders.size()) {
      names_[pass.name].expanding -= 1;
      const std::size_t length = pass.length;
      frames.pop_back();
      if (!frames.empty()) {
        passes_[frames.back().pass - 1].length += length;
      }
      continue;
    }
    Placeholder& p = pass.placeholders[frame.next++];
    const std::size_t before = passes_.size();
    const std::u16string_view spelling =
        std::u16string_view(pass.value).substr(p.open + 1, p.close - p.open - 1);
    const std::optional<PassId> id = PassFor(p.name, frame.pass, spelling);
    if (!id) {
      return false;
    }
    p.pass = *id;
    if (passes_.size() > before) {
      enter(*id);
    } else {
      pass.length += passes_[*id - 1].length;
    }
  }
  return true;
}

bool Expansion::TakePasses() {
  for (std::uint32_t& placeholder : templatePlaceholders_) {
    const NameId name = placeholder;
    const std::size_t before = passes_.size();
    const std::optional<PassId> id = PassFor(name, 0, names_[name].firstInTemplate);
    if (!id) {
      return false;
    }
    placeholder = *id;
    if (passes_.size() > before && !Expand(*id)) {
      return false;
    }
  }
  return true;
}

void Append(std::u16string& out, std::u16string_view piece) {
  out.append(piece);
}
void Append(std::string& out, std::u16string_view piece) {
  AppendUtf8(out, piece);
}

// Appends a pass's filled value: copied from where it was written first, else written
// placeholder by placeholder.
template <typename Text>
void Expansion::WriteFilled(Text& out, PassId first) {
  struct Frame {
    PassId pass;
    std::size_t next = 0;
    std::size_t from = 0;  // the value's text not yet written
  };
  std::vector<Frame> frames;
  const auto start = [&](PassId id) {
    Pass& pass = passes_[id - 1];
    if (pass.written != kNotYet) {
      out.append(out.data() + pass.written, pass.writtenLength);
      return;
    }
    pass.written = out.size();
    frames.push_back({id});
  };
  start(first);
  while (!frames.empty()) {
    Frame& frame = frames.back();
    Pass& pass = passes_[frame.pass - 1];
    const std::u16string_view value(pass.value);
    if (frame.next == pass.placeholders.size()) {
      Append(out, value.substr(frame.from));
      pass.writtenLength = out.size() - pass.written;
      frames.pop_back();
      continue;
    }
    const Placeholder& p = pass.placeholders[frame.next++];
    Append(out, value.substr(frame.from, p.open - frame.from));
    frame.from = p.close + 1;
    start(p.pass);
  }
}

template <typename Text>
Text Expansion::Write() {
  if constexpr (std::is_same_v<Text, std::string>) {
    if (surrogates_) {
      return Utf16ToUtf8(Write<std::u16string>());
    }
  }
  // The names have done their part; their memory goes before the result's comes.
  bySpelling_ = {};
  std::unordered_map<std::u16string, NameId>().swap(byUpperCase_);
  std::vector<Name>().swap(names_);
  Text out;
  if constexpr (std::is_same_v<Text, std::string>) {
    out.reserve(bytes_);
  } else {
    std::size_t length = literalLength_;
    for (const PassId id : templatePlaceholders_) {
      length += passes_[id - 1].length;
    }
    out.reserve(length);
  }
  const std::u16string_view text(mal_);
  std::size_t from = 0;
  std::size_t open = text.find(u'[');
  for (const PassId id : templatePlaceholders_) {
    const std::size_t close = text.find(u']', open + 1);
    Append(out, text.substr(from, open - from));
    WriteFilled(out, id);
    from = close + 1;
    open = text.find(u'[', from);
  }
  Append(out, text.substr(from));
  return out;
}

// The expansion's result as UTF-16 or UTF-8 text.
template <typename Text>
Text Converted(std::u16string text) {
  if constexpr (std::is_same_v<Text, std::string>) {
    return Utf16ToUtf8(text);
  } else {
    return text;
  }
}

template <typename Text>
Text Expand(const std::u16string& templateText, const PlaceholderLookup& lookup,
            std::uint64_t maxBytes) {
  std::deque<Pass> taken;
  {
    Expansion expansion(templateText, lookup, maxBytes);
    if (expansion.ReadTemplate() && expansion.TakePasses()) {
      if (!expansion.HasPlaceholders()) {
        return Converted<Text>(templateText);
      }
      return expansion.Write<Text>();
    }
    taken = std::move(expansion.Passes());
  }
  // Outside the well-formed shape: the expansion for any shape, with the values already
  // asked for.
  std::size_t replayed = 0;
  return Converted<Text>(ExpandAnyShape(
      templateText,
      [&](const std::u16string& name) -> std::u16string {
        if (replayed < taken.size() && taken[replayed].spelling == name) {
          return std::move(taken[replayed++].value);
        }
        replayed = taken.size();
        return lookup(name);
      },
      maxBytes));
}

}  // namespace

std::u16string ExpandPlaceholders(const std::u16string& templateText,
                                  const PlaceholderLookup& lookup) {
  return Expand<std::u16string>(templateText, lookup, kMaxExpandedBytes);
}

std::string ExpandPlaceholdersToUtf8(const std::u16string& templateText,
                                     const PlaceholderLookup& lookup) {
  return Expand<std::string>(templateText, lookup, kMaxExpandedBytes);
}

std::u16string ExpandPlaceholdersWithin(const std::u16string& templateText,
                                        const PlaceholderLookup& lookup, std::uint64_t maxBytes) {
  return Expand<std::u16string>(templateText, lookup, maxBytes);
}

std::string ExpandPlaceholdersToUtf8Within(const std::u16string& templateText,
                                           const PlaceholderLookup& lookup,
                                           std::uint64_t maxBytes) {
  return Expand<std::string>(templateText, lookup, maxBytes);
}

}  // namespace tandrel
