#include "generation/expansion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "generation/encoding_name.h"
#include "generation/expansion_any_shape.h"
#include "generation/expansion_rules.h"
#include "generation/message_text.h"
#include "platform/ansi_code_page.h"
#include "platform/exceptions.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"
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
// - The result is written piece by piece, copies included, straight into the encoding asked
//   for, and handed on every few megabytes. A copy is taken from what is still held; what
//   has been handed on is written again from its pieces. Pieces are written alike wherever
//   they stand unless a surrogate can pair across two of them in UTF-8 or the code page:
//   then the whole text is made as UTF-16 first.
// - A template in bytes is scanned as bytes: "[" and "]" are single bytes in UTF-8 and in a
//   single-byte code page. Only the names are decoded, to ask for them and to compare their
//   letter case.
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

// Kept small, as a long template takes a pass for each of its names: sizes in 32 bits (a
// longer value is refused as too large before it is kept), its value's placeholders by
// their place among all the passes' placeholders (Expansion::placeholders_).
struct Pass {
  NameId name = 0;
  std::uint32_t placeholderCount = 0;
  std::size_t placeholdersFrom = 0;
  // The name as it was asked for, and its value, kept in the expansion's store of texts. A
  // name that a value brings in is spelt in its value there; a name of the template's own
  // level (spelling null) as the name first stands in the template (Expansion::SpellingOf).
  const char16_t* spelling = nullptr;
  const char16_t* value = nullptr;
  std::uint32_t spellingSize = 0;
  std::uint32_t valueSize = 0;

  std::u16string_view Value() const { return {value, valueSize}; }
};

// A placeholder name, letter case aside. Its passes are kept beside it (Expansion::firstPass_
// and laterPasses_). Places and counts in the template fit in 32 bits, as its units do.
struct Name {
  std::uint64_t waiting = 0;       // occurrences in the loop's text that wait for a pass
  std::uint64_t waitingBytes = 0;  // their size in UTF-8
  std::uint32_t expanding = 0;     // passes of this name whose values are being expanded
  std::uint32_t firstAt = 0;       // its first spelling in the template: where it starts
  std::uint32_t firstLength = 0;   // and its length
  std::uint32_t inTemplate = 0;    // its placeholders in the template
};

// The next "[" or "]" from position `from`, or npos.
template <typename Unit>
std::size_t FindBracket(std::basic_string_view<Unit> text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == Unit('[') || text[i] == Unit(']')) {
      return i;
    }
  }
  return std::basic_string_view<Unit>::npos;
}

[[noreturn]] void ThrowUnencodable(std::u16string_view text) {
  const char32_t character = FirstUnencodable(text, TextEncoding::kAnsi).value_or(U'?');
  throw EConvertError(u"Printerfilen er ikke skrevet: tegnet " + CharacterText(character) +
                      u" kan ikke skrives i malens tegnsett (" + EncodingName(TextEncoding::kAnsi) +
                      u")");
}

bool HoldsNonAscii(std::u16string_view text) {
  return AsciiPrefixLength(text) < text.size();
}
bool HoldsNonAscii(std::string_view text) {
  return !IsAscii(text);
}

constexpr NameId kNoName = std::numeric_limits<NameId>::max();
// The id of a free slot of the open-addressing tables below.
constexpr NameId kEmptySlot = kNoName - 1;

// Doubles an open-addressing table of a power-of-two size (16 slots at first: a label has a
// few names, and a batch makes one table per data file) and places each slot again by the
// hash it keeps.
template <typename Slot>
void GrowOpenTable(std::vector<Slot>& slots) {
  std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots.size()));
  old.swap(slots);
  for (const Slot& slot : old) {
    if (slot.id != kEmptySlot) {
      std::size_t i = slot.hash & (slots.size() - 1);
      while (slots[i].id != kEmptySlot) {
        i = (i + 1) & (slots.size() - 1);
      }
      slots[i] = slot;
    }
  }
}

// Name ids by exact spelling, for the placeholders of a long template: open addressing in a
// table of a power-of-two size, at most four fifths full (a few neighbouring slots read for
// a look-up cost less than the memory of a sparser table), each slot keeping its spelling's
// hash, so that a look-up
// mostly reads one slot and one spelling. The spellings stay in the texts they came from.
template <typename Unit>
class SpellingIndex {
 public:
  using View = std::basic_string_view<Unit>;

  // The id of the spelling, kNoName (to be set) the first time it is asked for.
  NameId& Find(View spelling) {
    if (5 * (used_ + 1) > 4 * slots_.size()) {
      Grow();
    }
    const auto hash = static_cast<std::uint32_t>(std::hash<View>()(spelling));
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.id == kEmpty) {
        slot = {spelling.data(), spelling.size(), hash, kNoName};
        ++used_;
        return slot.id;
      }
      if (slot.hash == hash && View(slot.data, slot.size) == spelling) {
        return slot.id;
      }
    }
  }

 private:
  static constexpr NameId kEmpty = kEmptySlot;
  struct Slot {
    const Unit* data = nullptr;
    std::size_t size = 0;
    std::uint32_t hash = 0;
    NameId id = kEmpty;
  };

  void Grow() { GrowOpenTable(slots_); }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// The template's spellings of names, each with its name, where it first stands and how
// often: open addressing in a table of a power-of-two size, at most four fifths full. A slot
// holds a short spelling
// itself, so that most of the placeholders of a long template cost one read of one slot,
// and the names are counted spelling by spelling, once the template has been read.
template <typename Unit>
class TemplateSpellings {
 public:
  using View = std::basic_string_view<Unit>;
  static constexpr std::size_t kInlineUnits = 12 / sizeof(Unit);

  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t size = 0;
    NameId id = kEmpty;
    std::uint32_t count = 0;        // its placeholders in the template
    std::uint32_t first = 0;        // where the first of them starts, after its "["
    Unit units[kInlineUnits] = {};  // the spelling, when it is short
  };

  explicit TemplateSpellings(View text) : text_(text) {}

  static std::uint32_t Hash(View spelling) {
    return static_cast<std::uint32_t>(std::hash<View>()(spelling));
  }
  // Asks the processor for the slot where a spelling of this hash is looked for first, so
  // that it is at hand when the spelling is counted a few placeholders later.
  void Prefetch(std::uint32_t hash) const {
    if (!slots_.empty()) {
      __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
  }

  // The slot of the spelling that starts at `at` in the text (its Hash given), counted once
  // more; its id is kNoName (to be set) the first time.
  Slot& Count(std::size_t at, std::size_t size, std::uint32_t hash) {
    if (5 * (used_ + 1) > 4 * slots_.size()) {
      Grow();
    }
    const View spelling = text_.substr(at, size);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.id == kEmpty) {
        slot.hash = hash;
        slot.size = static_cast<std::uint32_t>(size);
        slot.id = kNoName;
        slot.count = 1;
        slot.first = static_cast<std::uint32_t>(at);
        if (size <= kInlineUnits) {
          std::copy(spelling.begin(), spelling.end(), slot.units);
        }
        ++used_;
        return slot;
      }
      if (slot.hash == hash && slot.size == size && Spelling(slot) == spelling) {
        ++slot.count;
        return slot;
      }
    }
  }

  View Spelling(const Slot& slot) const {
    return slot.size <= kInlineUnits ? View(slot.units, slot.size)
                                     : text_.substr(slot.first, slot.size);
  }

  // Each spelling met, in no particular order.
  template <typename Visit>
  void ForEach(const Visit& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.id != kEmpty) {
        visit(slot);
      }
    }
  }

 private:
  static constexpr NameId kEmpty = kEmptySlot;

  void Grow() { GrowOpenTable(slots_); }

  View text_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Texts (names in upper case; the passes' spellings and values) kept one after another in
// blocks that never move, so that a new one costs no allocation of its own.
class NameStore {
 public:
  std::u16string_view Keep(std::u16string_view name) {
    std::u16string& block = Room(name.size());
    const std::size_t at = block.size();
    block.append(name);
    return std::u16string_view(block).substr(at);
  }
  // Keeps a name of bytes that are all ASCII, in upper case.
  std::u16string_view KeepAsciiUpperCase(std::string_view name) {
    std::u16string& block = Room(name.size());
    const std::size_t at = block.size();
    for (const char byte : name) {
      block.push_back(
          static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte));
    }
    return std::u16string_view(block).substr(at);
  }
  // Gives back the room of the name kept last.
  void Unkeep(std::u16string_view name) {
    blocks_.back().resize(blocks_.back().size() - name.size());
  }

 private:
  // The blocks grow from a small first one, as the names of a label are few.
  static constexpr std::size_t kFirstBlockUnits = 256;
  static constexpr std::size_t kLargestBlockUnits = 32768;

  std::u16string& Room(std::size_t units) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < units) {
      const std::size_t next = blocks_.empty()
                                   ? kFirstBlockUnits
                                   : std::min(kLargestBlockUnits, 2 * blocks_.back().capacity());
      blocks_.emplace_back().reserve(std::max(next, units));
    }
    return blocks_.back();
  }

  std::deque<std::u16string> blocks_;
};

// The filled text kept whole as UTF-16.
class TextOutput {
 public:
  explicit TextOutput(const TemplateText& templateText) : template_(templateText) {}

  std::size_t Position() const { return text.size(); }
  // Appends again what was written from `from` on.
  bool Repeat(std::size_t from, std::size_t length) {
    text.reserve(text.size() + length);
    text.append(text.data() + from, length);
    return true;
  }
  void Template(std::string_view piece) { text += template_.Decoded(piece); }
  void Template(std::u16string_view piece) { text.append(piece); }
  void Value(std::u16string_view piece) { text.append(piece); }

  std::u16string text;

 private:
  const TemplateText& template_;
};

// The filled text as bytes of an encoding, handed on in pieces when it is given somewhere
// to go, else kept whole.
class ByteOutput {
 public:
  enum class Target { kUtf8, kAnsi, kUtf16Le, kUtf16Be };
  using HandOn = std::function<void(std::string_view)>;

  // What is held is handed on once it reaches pieceBytes.
  ByteOutput(const TemplateText& templateText, Target target, const HandOn* handOn,
             std::size_t pieceBytes)
      : template_(templateText),
        target_(target),
        handOn_(handOn),
        piece_(pieceBytes),
        templateAsIs_(target != Target::kUtf8 || templateText.asciiOnly ||
                      templateText.encoding == TextEncoding::kUtf8WithMark ||
                      templateText.encoding == TextEncoding::kUtf8WithoutMark) {
    // Room for a piece and what may come over it before it is handed on, so that the bytes
    // held are never copied to grow; what is not written to takes no memory. A small
    // template's file (a label) gets room for twice the template at first, and more only if
    // its values take it that far: it then costs no mapping of memory of its own.
    if (handOn_ != nullptr) {
      const std::size_t templateSize = templateText.bytes.size() + 2 * templateText.units.size();
      bytes.reserve(std::min(piece_ + piece_ / 2, std::max(kFirstRoom, 2 * templateSize)));
    }
  }

  std::size_t Position() const { return handedOn_ + bytes.size(); }
  // Appends again what was written from `from` on, when it is still held.
  bool Repeat(std::size_t from, std::size_t length) {
    if (length == 0) {
      return true;
    }
    if (from < handedOn_) {
      return false;
    }
    bytes.reserve(bytes.size() + length);
    bytes.append(bytes.data() + (from - handedOn_), length);
    HandOnWhenFull();
    return true;
  }
  void Mark(std::string_view mark) { bytes.append(mark); }
  bool WritesUtf8() const { return target_ == Target::kUtf8; }
  // Bytes already in the target encoding.
  void Encoded(std::string_view piece) {
    bytes.append(piece);
    HandOnWhenFull();
  }
  // A piece of a template in bytes, in a code page or UTF-8: in the same encoding, or as
  // UTF-8 from the code page.
  void Template(std::string_view piece) {
    // Most pieces are short, and most templates' bytes go as they stand.
    if (templateAsIs_ && piece.size() <= piece_) {
      bytes.append(piece);
      HandOnWhenFull();
      return;
    }
    for (std::size_t at = 0; at < piece.size(); at += piece_) {
      const std::string_view part = piece.substr(at, piece_);
      if (target_ == Target::kUtf8) {
        template_.AppendUtf8(bytes, part);
      } else {
        bytes.append(part);
      }
      HandOnWhenFull();
    }
  }
  void Template(std::u16string_view piece) { Value(piece); }
  void Value(std::u16string_view piece) {
    for (std::size_t at = 0; at < piece.size();) {
      std::size_t size = std::min(piece.size() - at, std::max<std::size_t>(2, piece_ / 2));
      // Never between the halves of a surrogate pair.
      if (at + size < piece.size() && piece[at + size - 1] >= 0xD800 &&
          piece[at + size - 1] <= 0xDBFF) {
        --size;
      }
      Encode(piece.substr(at, size));
      at += size;
      HandOnWhenFull();
    }
  }
  // Hands on what is left.
  void Finish() {
    if (handOn_ != nullptr && !bytes.empty()) {
      (*handOn_)(bytes);
      handedOn_ += bytes.size();
      bytes.clear();
    }
  }

  std::string bytes;  // what is held

 private:
  // Held on the heap rather than in memory mapped for it alone.
  static constexpr std::size_t kFirstRoom = std::size_t{64} << 10;

  void Encode(std::u16string_view piece) {
    switch (target_) {
      case Target::kUtf8:
        AppendUtf8(bytes, piece);
        break;
      case Target::kAnsi:
        if (const auto encoded = EncodeAnsi(piece)) {
          bytes += *encoded;
        } else {
          ThrowUnencodable(piece);
        }
        break;
      case Target::kUtf16Le:
      case Target::kUtf16Be:
        bytes += EncodeUtf16(piece, target_ == Target::kUtf16Be);
        break;
    }
  }

  void HandOnWhenFull() {
    if (handOn_ != nullptr && bytes.size() >= piece_) {
      Finish();
    }
  }

  const TemplateText& template_;
  Target target_;
  const HandOn* handOn_;
  const std::size_t piece_;
  // The template's bytes are written as they stand: in the template's own single-byte
  // encoding, or as UTF-8 that they are already.
  const bool templateAsIs_;
  std::size_t handedOn_ = 0;
};

template <typename Unit>
class Expansion {
 public:
  using View = std::basic_string_view<Unit>;

  Expansion(const TemplateText& templateText, View text, std::uint64_t maxBytes)
      : template_(templateText), mal_(text), maxBytes_(maxBytes) {}

  // The template's placeholders and the size of the loop's first text. False when the
  // template is not well formed.
  bool ReadTemplate();
  // Takes every pass in the loop's order. False when a value is not well formed.
  bool TakePasses(const PlaceholderLookup& lookup);
  // The template's names as they were counted: call before ForgetNames.
  TemplateScan Scan();
  // Once the passes are taken, the spellings of the names have done their part, and once
  // they are counted (Scan), the names.
  void ForgetSpellings();
  void ForgetNames();
  // Writes the template with every placeholder filled.
  template <typename Out>
  void Write(Out& out);

  bool HoldsSurrogate() const { return surrogates_; }
  bool HoldsNonAscii() const;
  bool LeavesOpenBracket() const { return openAfterLast_; }

  // A pass's placeholders.
  std::span<const Placeholder> PlaceholdersOf(const Pass& pass) const {
    return std::span<const Placeholder>(placeholders_)
        .subspan(pass.placeholdersFrom, pass.placeholderCount);
  }
  // The passes taken so far, names and values, in their order.
  const std::deque<Pass>& Passes() const { return passes_; }
  // The name as the pass asked for it.
  std::u16string SpellingOf(const Pass& pass) const {
    if (pass.spelling != nullptr) {
      return std::u16string(pass.spelling, pass.spellingSize);
    }
    const Name& name = names_[pass.name];
    return Spelling(mal_.substr(name.firstAt, name.firstLength));
  }
  // Keeps only what a replay of the passes reads: the passes, and the names their spellings
  // come from.
  void KeepForReplay() {
    ForgetSpellings();
    templatePlaceholders_ = {};
  }

 private:
  NameId NameOf(std::u16string_view spelling);
  NameId TemplateNameOf(View spelling);
  NameId NameOfKept(std::u16string_view upper);
  void IndexUpperCase();
  std::u16string Spelling(View spelling) const;
  // The same into a text of the caller's, whose room it reuses.
  void SpellingInto(View spelling, std::u16string& out) const;
  std::uint64_t Utf8SizeOf(View piece) const;
  // The pass that replaces a placeholder of the name brought in by pass `since`: an earlier
  // one, or a new one asked for with the spelling. Nothing when the new value is not well
  // formed.
  // The spelling is a view, or a text of its own that the pass takes.
  template <typename Spelled>
  std::optional<PassId> PassFor(NameId name, PassId since, Spelled&& spelling,
                                const PlaceholderLookup& lookup);
  void Measure(Pass& pass, NameId name);
  bool Expand(PassId first, const PlaceholderLookup& lookup);
  template <typename Out>
  void WriteFilled(Out& out, PassId first);

  // A value being expanded: its next placeholder.
  struct ExpandFrame {
    PassId pass;
    std::size_t next = 0;
  };
  // A value being written: its next placeholder, and its text not yet written.
  struct WriteFrame {
    PassId pass;
    std::size_t next = 0;
    std::size_t from = 0;
  };

  const TemplateText& template_;
  const View mal_;
  const std::uint64_t maxBytes_;
  // The template's placeholders: their names, then their passes. A deque grows without
  // copying and without leaving the room it grew out of behind, a long template has many.
  std::deque<std::uint32_t> templatePlaceholders_;
  std::uint64_t bytes_ = 0;       // the size of the loop's text in UTF-8
  bool surrogates_ = false;       // the template or a value holds a surrogate code unit
  bool literalNonAscii_ = false;  // the template's text outside its placeholders does
  bool openAfterLast_ = false;    // a "[" of the template has no "]" after it
  std::size_t openAt_ = 0;        // where the first of them stands
  std::deque<Pass> passes_;       // pass n at index n - 1
  std::deque<Name> names_;        // one by one as met; a deque grows without copying
  // By name, its first pass, 0 until it has one: the one look at a name for each of the
  // template's placeholders after its first, kept small.
  std::vector<PassId> firstPass_;
  // By name, the passes after its first, in order: most names have none.
  std::unordered_map<NameId, std::vector<PassId>> laterPasses_;
  SpellingIndex<char16_t> byValueSpelling_;
  SpellingIndex<char16_t> byUpperCase_;
  bool upperCaseIndexed_ = true;  // byUpperCase_ holds every name
  NameStore upperCaseNames_;
  NameStore texts_;                        // the passes' spellings and values, one after another
  std::vector<Placeholder> placeholders_;  // the passes' values' placeholders, pass by pass
  std::u16string asked_;                   // the name being asked for
  std::u16string spelled_;                 // the template's spelling of the next name asked
  std::vector<ExpandFrame> expandFrames_;  // kept from one name of the template to the next
  std::vector<WriteFrame> writeFrames_;    // kept from one placeholder to the next
  // By pass, while the text is written: where the output holds its filled value, while it
  // does, and its length there, in the output's code units. Made only for the writing, once
  // the names have gone.
  struct Written {
    std::size_t at = kNotYet;
    std::size_t length = 0;
  };
  std::vector<Written> written_;
  // While the text is written as UTF-8: the short values without placeholders, most of
  // them, encoded once, one after another. By pass, whether its value is among them, and
  // where it ends there (from 1; the first starts at 0).
  std::string shortValues_;
  std::vector<bool> shortValue_;
  std::vector<std::size_t> shortValueEnds_;

  // Values of up to this many units are encoded once for all their copies.
  static constexpr std::size_t kShortValueUnits = 128;
  void EncodeShortValues() {
    if (!shortValue_.empty()) {
      return;
    }
    shortValue_.resize(passes_.size());
    shortValueEnds_.resize(passes_.size() + 1);
    std::size_t size = 0;
    for (const Pass& pass : passes_) {
      if (pass.placeholderCount == 0 && pass.valueSize <= kShortValueUnits) {
        size += Utf8Size(pass.Value());
      }
    }
    shortValues_.reserve(size);
    for (std::size_t i = 0; i < passes_.size(); ++i) {
      const Pass& pass = passes_[i];
      shortValue_[i] = pass.placeholderCount == 0 && pass.valueSize <= kShortValueUnits;
      if (shortValue_[i]) {
        AppendUtf8(shortValues_, pass.Value());
      }
      shortValueEnds_[i + 1] = shortValues_.size();
    }
  }
};

// The name is kept in upper case before it is looked up, and given back when it is known.
template <typename Unit>
NameId Expansion<Unit>::NameOfKept(std::u16string_view upper) {
  NameId& id = byUpperCase_.Find(upper);
  if (id == kNoName) {
    id = static_cast<NameId>(names_.size());
    names_.emplace_back();
    firstPass_.push_back(0);
  } else {
    upperCaseNames_.Unkeep(upper);
  }
  return id;
}

template <typename Unit>
NameId Expansion<Unit>::NameOf(std::u16string_view spelling) {
  NameId& id = byValueSpelling_.Find(spelling);
  if (id == kNoName) {
    if (!upperCaseIndexed_) {
      IndexUpperCase();
    }
    id = NameOfKept(upperCaseNames_.Keep(AnsiUpperCase(spelling)));
  }
  return id;
}

// The names so far are the template's: each in upper case again from its first spelling.
template <typename Unit>
void Expansion<Unit>::IndexUpperCase() {
  upperCaseIndexed_ = true;
  for (std::size_t id = 0; id < names_.size(); ++id) {
    const View first = mal_.substr(names_[id].firstAt, names_[id].firstLength);
    const std::u16string_view upper = [&] {
      if constexpr (std::is_same_v<Unit, char>) {
        if (IsAscii(first)) {
          return upperCaseNames_.KeepAsciiUpperCase(first);
        }
      }
      return upperCaseNames_.Keep(AnsiUpperCase(Spelling(first)));
    }();
    byUpperCase_.Find(upper) = static_cast<NameId>(id);
  }
}

// A name of ASCII bytes, most names, is put in upper case as it stands; any other is decoded
// first.
template <typename Unit>
NameId Expansion<Unit>::TemplateNameOf(View spelling) {
  if constexpr (std::is_same_v<Unit, char>) {
    if (IsAscii(spelling)) {
      return NameOfKept(upperCaseNames_.KeepAsciiUpperCase(spelling));
    }
  }
  return NameOfKept(upperCaseNames_.Keep(AnsiUpperCase(Spelling(spelling))));
}

template <typename Unit>
std::u16string Expansion<Unit>::Spelling(View spelling) const {
  if constexpr (std::is_same_v<Unit, char>) {
    return template_.Decoded(spelling);
  } else {
    return std::u16string(spelling);
  }
}

template <typename Unit>
void Expansion<Unit>::SpellingInto(View spelling, std::u16string& out) const {
  if constexpr (std::is_same_v<Unit, char>) {
    if (template_.asciiOnly) {
      out.assign(spelling.begin(), spelling.end());
    } else {
      out = template_.Decoded(spelling);
    }
  } else {
    out.assign(spelling);
  }
}

template <typename Unit>
std::uint64_t Expansion<Unit>::Utf8SizeOf(View piece) const {
  if constexpr (std::is_same_v<Unit, char>) {
    return template_.Utf8Size(piece);
  } else {
    return Utf8Size(piece);
  }
}

template <typename Unit>
bool Expansion<Unit>::ReadTemplate() {
  const View text = mal_;
  bytes_ = Utf8SizeOf(text);
  // The spellings' places are kept in 32 bits: a text within the bound has fewer units.
  if (bytes_ > maxBytes_ || text.size() > std::numeric_limits<std::uint32_t>::max()) {
    ThrowTooLarge();
  }
  if constexpr (std::is_same_v<Unit, char16_t>) {
    surrogates_ = HasSurrogate(text);
  }
  // A template of ASCII bytes holds nothing beyond ASCII between its placeholders.
  bool lookForNonAscii = true;
  if constexpr (std::is_same_v<Unit, char>) {
    lookForNonAscii = !template_.asciiOnly;
  }
  TemplateSpellings<Unit> spellings(text);
  const std::size_t lastClose = text.rfind(Unit(']'));
  std::size_t literal = 0;  // where the text outside the placeholders goes on
  // The placeholders are found a few ahead of their counting, so that the slots they need
  // are fetched meanwhile: a long template of many names is mostly waits for the table.
  struct Found {
    std::size_t at;
    std::size_t size;
    std::uint32_t hash;
  };
  std::array<Found, 16> ahead;
  std::size_t open = text.find(Unit('['));
  while (open != View::npos) {
    std::size_t found = 0;
    for (; found < ahead.size() && open != View::npos; ++found) {
      if (lastClose == View::npos || open > lastClose) {
        openAfterLast_ = true;
        openAt_ = open;
        open = View::npos;
        break;
      }
      const std::size_t close = FindBracket(text, open + 1);
      if (text[close] == Unit('[')) {
        return false;
      }
      if (lookForNonAscii && !literalNonAscii_) {
        literalNonAscii_ = tandrel::HoldsNonAscii(text.substr(literal, open - literal));
      }
      ahead[found] = {open + 1, close - open - 1,
                      spellings.Hash(text.substr(open + 1, close - open - 1))};
      spellings.Prefetch(ahead[found].hash);
      literal = close + 1;
      open = text.find(Unit('['), close + 1);
    }
    for (std::size_t k = 0; k < found; ++k) {
      auto& slot = spellings.Count(ahead[k].at, ahead[k].size, ahead[k].hash);
      if (slot.id == kNoName) {
        slot.id = TemplateNameOf(text.substr(ahead[k].at, ahead[k].size));
      }
      templatePlaceholders_.push_back(slot.id);
    }
  }
  if (lookForNonAscii && !literalNonAscii_) {
    literalNonAscii_ = tandrel::HoldsNonAscii(text.substr(literal));
  }
  // Each name's placeholders, their size and its first spelling, from its spellings.
  spellings.ForEach([&](const auto& slot) {
    Name& name = names_[slot.id];
    if (name.inTemplate == 0 || slot.first < name.firstAt) {
      name.firstAt = slot.first;
      name.firstLength = slot.size;
    }
    name.waiting += slot.count;
    name.inTemplate += slot.count;
    name.waitingBytes += slot.count * (Utf8SizeOf(spellings.Spelling(slot)) + 2);
  });
  // Only a value's placeholders ask for names by their upper case from now on: the index
  // is made again if one does, and most values have none.
  byUpperCase_ = {};
  upperCaseNames_ = {};
  upperCaseIndexed_ = false;
  return true;
}

template <typename Unit>
template <typename Spelled>
std::optional<PassId> Expansion<Unit>::PassFor(NameId name, PassId since, Spelled&& spelling,
                                               const PlaceholderLookup& lookup) {
  {
    PassId next = firstPass_[name] > since ? firstPass_[name] : 0;
    if (next == 0 && firstPass_[name] != 0) {
      if (const auto found = laterPasses_.find(name); found != laterPasses_.end()) {
        const std::vector<PassId>& passes = found->second;
        if (const auto later = std::upper_bound(passes.begin(), passes.end(), since);
            later != passes.end()) {
          next = *later;
        }
      }
    }
    if (next != 0) {
      if (names_[name].expanding > 0) {
        ThrowPlaceholderLoop(u"[" + std::u16string(spelling) + u"]");
      }
      return next;
    }
  }
  Pass& pass = passes_.emplace_back();
  pass.name = name;
  if constexpr (std::is_same_v<std::decay_t<Spelled>, std::u16string_view>) {
    pass.spelling = spelling.data();
    pass.spellingSize = static_cast<std::uint32_t>(spelling.size());
    asked_.assign(spelling);
  } else {
    // Taken by a swap: the caller's text gets the room of the name asked before.
    asked_.swap(spelling);
  }
  std::u16string found = lookup(asked_);
  // Such a value makes the text too large wherever it goes.
  if (found.size() > std::numeric_limits<std::uint32_t>::max()) {
    ThrowTooLarge();
  }
  const std::u16string_view value = texts_.Keep(found);
  pass.value = value.data();
  pass.valueSize = static_cast<std::uint32_t>(value.size());
  pass.placeholdersFrom = placeholders_.size();
  surrogates_ = surrogates_ || HasSurrogate(value);
  for (std::size_t open = value.find(u'['); open != std::u16string_view::npos;
       open = value.find(u'[', open + 1)) {
    const std::size_t close = FindBracket(value, open + 1);
    if (close == std::u16string_view::npos || value[close] == u'[') {
      return std::nullopt;
    }
    placeholders_.push_back({open, close, NameOf(value.substr(open + 1, close - open - 1))});
    ++pass.placeholderCount;
    open = close;
  }
  if (names_[name].expanding > 0) {
    ThrowPlaceholderLoop(u"[" + asked_ + u"]");
  }
  Measure(pass, name);
  const auto id = static_cast<PassId>(passes_.size());
  if (firstPass_[name] == 0) {
    firstPass_[name] = id;
  } else {
    laterPasses_[name].push_back(id);
  }
  return id;
}

// The loop's text after the pass: every waiting occurrence of the name gives way to the
// value, whose placeholders then wait in as many copies.
template <typename Unit>
void Expansion<Unit>::Measure(Pass& pass, NameId name) {
  Name& replaced = names_[name];
  const std::uint64_t copies = replaced.waiting;
  const std::uint64_t valueBytes = Utf8Size(pass.Value());
  if (valueBytes > 0 && copies > maxBytes_ / valueBytes) {
    ThrowTooLarge();
  }
  bytes_ = bytes_ - replaced.waitingBytes + copies * valueBytes;
  if (bytes_ > maxBytes_) {
    ThrowTooLarge();
  }
  replaced.waiting = 0;
  replaced.waitingBytes = 0;
  const std::u16string_view value = pass.Value();
  for (const Placeholder& p : PlaceholdersOf(pass)) {
    Name& brought = names_[p.name];
    brought.waiting += copies;
    brought.waitingBytes += copies * Utf8Size(value.substr(p.open, p.close - p.open + 1));
  }
}

// Takes the passes of a new pass's value, and of every new pass its placeholders lead to,
// each before going on after it, as the loop takes them. False when a value is not well
// formed.
template <typename Unit>
bool Expansion<Unit>::Expand(PassId first, const PlaceholderLookup& lookup) {
  std::vector<ExpandFrame>& frames = expandFrames_;
  frames.clear();
  const auto enter = [&](PassId id) {
    names_[passes_[id - 1].name].expanding += 1;
    frames.push_back({id});
  };
  enter(first);
  while (!frames.empty()) {
    ExpandFrame& frame = frames.back();
    Pass& pass = passes_[frame.pass - 1];
    if (frame.next == pass.placeholderCount) {
      names_[pass.name].expanding -= 1;
      frames.pop_back();
      continue;
    }
    // By its place: a new pass adds placeholders after it.
    const std::size_t at = pass.placeholdersFrom + frame.next++;
    const Placeholder p = placeholders_[at];
    const std::size_t before = passes_.size();
    const std::u16string_view spelling = pass.Value().substr(p.open + 1, p.close - p.open - 1);
    const std::optional<PassId> id = PassFor(p.name, frame.pass, spelling, lookup);
    if (!id) {
      return false;
    }
    placeholders_[at].pass = *id;
    if (passes_.size() > before) {
      enter(*id);
    }
  }
  return true;
}

template <typename Unit>
bool Expansion<Unit>::TakePasses(const PlaceholderLookup& lookup) {
  for (std::uint32_t& placeholder : templatePlaceholders_) {
    const NameId name = placeholder;
    // At the template's own level no value is being expanded, and the first pass of the
    // name replaces every later occurrence in the template.
    if (firstPass_[name] != 0) {
      placeholder = firstPass_[name];
      continue;
    }
    const Name& first = names_[name];
    SpellingInto(mal_.substr(first.firstAt, first.firstLength), spelled_);
    const std::optional<PassId> id = PassFor(name, 0, spelled_, lookup);
    if (!id) {
      return false;
    }
    placeholder = *id;
    if (!Expand(*id, lookup)) {
      return false;
    }
  }
  return true;
}

template <typename Unit>
TemplateScan Expansion<Unit>::Scan() {
  TemplateScan scan;
  scan.asks.resize(passes_.size());
  for (std::size_t i = 0; i < passes_.size(); ++i) {
    const NameId id = passes_[i].name;
    TemplateScan::Ask& ask = scan.asks[i];
    ask.first = firstPass_[id] == i + 1;
    if (ask.first) {
      ask.count = names_[id].inTemplate;
    }
  }
  // The template's names were made in the order in which they first stand there (a value's
  // names after them have no place in the template), so their lines are counted in one walk
  // and noted at their first asks.
  LineCounter<Unit> lines(mal_);
  for (std::size_t id = 0; id < names_.size(); ++id) {
    if (names_[id].inTemplate > 0 && firstPass_[id] != 0) {
      scan.asks[firstPass_[id] - 1].line =
          static_cast<std::uint32_t>(lines.LineAt(names_[id].firstAt));
    }
  }
  if (openAfterLast_) {
    scan.unclosedLine = lines.LineAt(openAt_);
  }
  return scan;
}

template <typename Unit>
void Expansion<Unit>::ForgetSpellings() {
  byValueSpelling_ = {};
  byUpperCase_ = {};
  upperCaseNames_ = {};
}

template <typename Unit>
void Expansion<Unit>::ForgetNames() {
  ForgetSpellings();
  std::deque<Name>().swap(names_);
  firstPass_ = {};
  laterPasses_ = {};
}

template <typename Unit>
bool Expansion<Unit>::HoldsNonAscii() const {
  if (literalNonAscii_) {
    return true;
  }
  return std::any_of(passes_.begin(), passes_.end(), [this](const Pass& pass) {
    const std::u16string_view value = pass.Value();
    std::size_t from = 0;
    for (const Placeholder& p : PlaceholdersOf(pass)) {
      if (tandrel::HoldsNonAscii(value.substr(from, p.open - from))) {
        return true;
      }
      from = p.close + 1;
    }
    return tandrel::HoldsNonAscii(value.substr(from));
  });
}

// Appends a pass's filled value: copied from where it was written before while that is
// still held, else written placeholder by placeholder.
template <typename Unit>
template <typename Out>
void Expansion<Unit>::WriteFilled(Out& out, PassId first) {
  std::vector<WriteFrame>& frames = writeFrames_;
  const auto start = [&](PassId id) {
    if constexpr (std::is_same_v<Out, ByteOutput>) {
      if (out.WritesUtf8() && !shortValue_.empty() && shortValue_[id - 1]) {
        const std::size_t from = shortValueEnds_[id - 1];
        out.Encoded(std::string_view(shortValues_).substr(from, shortValueEnds_[id] - from));
        return;
      }
    }
    Written& written = written_[id - 1];
    if (written.at != kNotYet && out.Repeat(written.at, written.length)) {
      return;
    }
    written.at = out.Position();
    frames.push_back({id});
  };
  start(first);
  while (!frames.empty()) {
    WriteFrame& frame = frames.back();
    Pass& pass = passes_[frame.pass - 1];
    const std::u16string_view value = pass.Value();
    if (frame.next == pass.placeholderCount) {
      out.Value(value.substr(frame.from));
      Written& written = written_[frame.pass - 1];
      written.length = out.Position() - written.at;
      frames.pop_back();
      continue;
    }
    const Placeholder& p = placeholders_[pass.placeholdersFrom + frame.next++];
    out.Value(value.substr(frame.from, p.open - frame.from));
    frame.from = p.close + 1;
    start(p.pass);
  }
}

template <typename Unit>
template <typename Out>
void Expansion<Unit>::Write(Out& out) {
  bool allShort = false;
  if constexpr (std::is_same_v<Out, ByteOutput>) {
    if (out.WritesUtf8()) {
      EncodeShortValues();
      allShort = std::find(shortValue_.begin(), shortValue_.end(), false) == shortValue_.end();
    }
  }
  // Where the values were written is looked up only for the others.
  if (!allShort) {
    written_.assign(passes_.size(), Written{});
  }
  const View text = mal_;
  std::size_t from = 0;
  std::size_t open = text.find(Unit('['));
  for (const PassId id : templatePlaceholders_) {
    const std::size_t close = text.find(Unit(']'), open + 1);
    out.Template(text.substr(from, open - from));
    WriteFilled(out, id);
    from = close + 1;
    open = text.find(Unit('['), from);
  }
  out.Template(text.substr(from));
  written_ = {};
}

}  // namespace

struct Filling::State {
  const TemplateText& text;
  // The template and every value well formed: the passes, to be written.
  std::variant<std::monostate, Expansion<char>, Expansion<char16_t>> passes;
  // Otherwise the whole result, made while the values were asked for.
  std::optional<std::u16string> whole;
  // The template's placeholders as the walk counted them, until they are taken.
  std::optional<TemplateScan> scan;

  template <typename Visit>
  decltype(auto) WithPasses(Visit&& visit) {
    if (auto* bytes = std::get_if<Expansion<char>>(&passes)) {
      return visit(*bytes);
    }
    return visit(std::get<Expansion<char16_t>>(passes));
  }
};

Filling::Filling(const TemplateText& templateText, const PlaceholderLookup& lookup,
                 std::uint64_t maxBytes)
    : state_(std::make_unique<State>(State{templateText, {}, {}, {}})) {
  const auto take = [&](auto& expansion) {
    if (expansion.ReadTemplate() && expansion.TakePasses(lookup)) {
      expansion.ForgetSpellings();
      state_->scan = expansion.Scan();
      expansion.ForgetNames();
      return true;
    }
    expansion.KeepForReplay();
    return false;
  };
  bool wellFormed = false;
  if (templateText.inUnits) {
    wellFormed = take(state_->passes.emplace<Expansion<char16_t>>(
        templateText, std::u16string_view(templateText.units), maxBytes));
  } else {
    wellFormed = take(state_->passes.emplace<Expansion<char>>(
        templateText, std::string_view(templateText.bytes), maxBytes));
  }
  if (wellFormed) {
    return;
  }
  // Outside the well-formed shape: the expansion for any shape, with the values already
  // asked for.
  state_->whole = state_->WithPasses([&](const auto& expansion) {
    const std::deque<Pass>& taken = expansion.Passes();
    std::size_t replayed = 0;
    return ExpandAnyShape(
        templateText.Decoded(),
        [&](const std::u16string& name) -> std::u16string {
          if (replayed < taken.size() && expansion.SpellingOf(taken[replayed]) == name) {
            return std::u16string(taken[replayed++].Value());
          }
          replayed = taken.size();
          return lookup(name);
        },
        maxBytes);
  });
  state_->passes = std::monostate{};
}

Filling::Filling(Filling&&) noexcept = default;
Filling& Filling::operator=(Filling&&) noexcept = default;
Filling::~Filling() = default;

std::optional<TemplateScan> Filling::TakeTemplateScan() const {
  std::optional<TemplateScan> scan = std::move(state_->scan);
  state_->scan.reset();
  return scan;
}

bool Filling::HoldsNonAscii() const {
  if (state_->whole) {
    return tandrel::HoldsNonAscii(*state_->whole);
  }
  return state_->WithPasses([](auto& expansion) { return expansion.HoldsNonAscii(); });
}

bool Filling::LeavesOpenBracket() const {
  if (state_->whole) {
    return state_->whole->find(u'[') != std::u16string::npos;
  }
  return state_->WithPasses([](auto& expansion) { return expansion.LeavesOpenBracket(); });
}

std::u16string Filling::Text() const {
  if (state_->whole) {
    return *state_->whole;
  }
  TextOutput out(state_->text);
  state_->WithPasses([&](auto& expansion) { expansion.Write(out); });
  return std::move(out.text);
}

void Filling::Write(FilledEncoding encoding, const std::function<void(std::string_view)>& handOn,
                    std::size_t pieceBytes) const {
  using Target = ByteOutput::Target;
  Target target = Target::kUtf8;
  std::string_view mark;
  if (encoding == FilledEncoding::kTemplate) {
    switch (state_->text.encoding) {
      case TextEncoding::kUtf8WithMark:
        mark = "\xEF\xBB\xBF";
        break;
      case TextEncoding::kUtf8WithoutMark:
        break;
      case TextEncoding::kAnsi:
        target = Target::kAnsi;
        break;
      case TextEncoding::kUtf16Le:
        target = Target::kUtf16Le;
        mark = "\xFF\xFE";
        break;
      case TextEncoding::kUtf16Be:
        target = Target::kUtf16Be;
        mark = "\xFE\xFF";
        break;
    }
  }
  ByteOutput out(state_->text, target, &handOn, pieceBytes);
  out.Mark(mark);
  // A surrogate may pair with one in the next piece: only the whole text says how.
  const bool pairsAcross =
      (target == Target::kUtf8 || target == Target::kAnsi) && !state_->whole &&
      state_->WithPasses([](auto& expansion) { return expansion.HoldsSurrogate(); });
  if (state_->whole) {
    out.Value(*state_->whole);
  } else if (pairsAcross) {
    out.Value(Text());
  } else {
    state_->WithPasses([&](auto& expansion) { expansion.Write(out); });
  }
  out.Finish();
}

std::string Filling::Utf8() const {
  std::string bytes;
  Write(FilledEncoding::kUtf8, [&bytes](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

std::u16string ExpandPlaceholders(const std::u16string& templateText,
                                  const PlaceholderLookup& lookup) {
  return ExpandPlaceholdersWithin(templateText, lookup, kMaxExpandedBytes);
}

std::string ExpandPlaceholdersToUtf8(const std::u16string& templateText,
                                     const PlaceholderLookup& lookup) {
  return ExpandPlaceholdersToUtf8Within(templateText, lookup, kMaxExpandedBytes);
}

std::u16string ExpandPlaceholdersWithin(const std::u16string& templateText,
                                        const PlaceholderLookup& lookup, std::uint64_t maxBytes) {
  const TemplateText text = TemplateFromText(templateText);
  return Filling(text, lookup, maxBytes).Text();
}

std::string ExpandPlaceholdersToUtf8Within(const std::u16string& templateText,
                                           const PlaceholderLookup& lookup,
                                           std::uint64_t maxBytes) {
  const TemplateText text = TemplateFromText(templateText);
  return Filling(text, lookup, maxBytes).Utf8();
}

}  // namespace tandrel
