#include "generation/expansion_any_shape.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "generation/expansion_rules.h"
#include "platform/text_case.h"

// How the loop is followed on any text.
//
// An occurrence of "[N]" starts at a "[" and ends at the first "]" after it, since N holds no
// "]". So each "[" of the text stands for exactly one possible occurrence: itself, the text up
// to the next "]" (its content) and that "]". A pass of name N replaces every "[" whose content
// is N, letter case aside; these never overlap, as two of them would end at the same "]" with
// the same length. The "["s are kept in an index by a hash of their content in upper case, so
// that a pass visits its own occurrences only.
//
// The "["s between two "]"s form a group; they share the "]" that ends their contents. A
// replacement takes a "[" of a group up to the group's "]", so the contents it changes are
// those of the group's earlier "["s (they now run through the value, and through the text
// after it when the value holds no "]"), and those of the value's own "["s. Only these are
// hashed again. Each "[" keeps the hash of its group's text before it, so a content's hash
// is a difference of two such hashes, and a group that grows on the right is hashed on from
// where it was cut. An equal hash is only a candidate: the content is compared with the name.
//
// Each piece carries the set of names whose values brought it in, so that a placeholder met
// inside text that its own value brought in fails as in the loop. The size of the loop's text
// is kept from pass to pass; only when a pass fails is the text walked in the loop's order,
// to tell which failure the loop meets first.
//
// The text left of the first "[" never changes again and is written out as the passes go.

namespace tandrel {

namespace {

using NodeId = std::uint32_t;
using NameId = std::uint32_t;
using OriginId = std::uint32_t;
constexpr NodeId kNil = std::numeric_limits<NodeId>::max();
constexpr std::uint64_t kBase = 0x9E3779B97F4A7C15ULL;  // odd: a polynomial hash modulo 2^64

// A piece of the text: a run without brackets, a bracket, or a whole "[name]" whose name
// holds no bracket (the common placeholder, one piece instead of three). Three kinds hold no
// text of their own: the start and the end of a shared value's first copy, and a later copy
// of it, which stands for whatever the first copy holds.
enum class Kind : std::uint8_t { Text, Open, Close, Atom, Start, End, Copy };

struct Node {
  NodeId prev = kNil;
  NodeId next = kNil;
  std::uint32_t source = 0;  // 0 the template, n the value of pass n
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  OriginId origin = 0;      // the names whose values brought the piece in
  std::uint32_t open = 0;   // for Open and Atom: its OpenInfo; for Start, End and Copy: its Share
  std::uint32_t share = 0;  // the Share whose first copy holds the piece, 0 for none
  Kind kind = Kind::Text;
  bool alive = true;
};

// What a "[" (an Open or an Atom) keeps.
struct OpenInfo {
  std::uint64_t hashBefore = 0;  // the hash of the group's text before it, from a base
  std::uint64_t posBefore = 0;   // that text's length
  std::uint64_t key = 0;         // the hash of its content, when keyed
  NodeId prevOpen = kNil;        // the group's "[" before it
  std::uint32_t stamp = 0;       // the last pass that looked at it
  bool keyed = false;            // a "]" follows it
};

struct Token {
  Kind kind;
  std::uint32_t offset;
  std::uint32_t length;
  std::uint64_t key = 0;  // for an Atom: the key of its name
};

// Hashing state along a group: the hash and length of its text so far (from a base before its
// first "[") and its last "[".
struct GroupHash {
  std::uint64_t hash = 0;
  std::uint64_t pos = 0;
  NodeId lastOpen = kNil;
};

std::uint64_t Power(std::uint64_t exponent) {
  std::uint64_t result = 1;
  std::uint64_t factor = kBase;
  for (; exponent > 0; exponent >>= 1) {
    if ((exponent & 1) != 0) {
      result *= factor;
    }
    factor *= factor;
  }
  return result;
}

std::uint64_t KeyOf(std::uint64_t hash, std::uint64_t length) {
  return hash ^ (length * 0xC2B2AE3D27D4EB4FULL);
}

// A unit in upper case, as AnsiUpperCase maps it.
char16_t UpperUnit(char16_t unit) {
  if (unit < 0x80) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
  }
  return AnsiUpperCase(std::u16string_view(&unit, 1))[0];
}

// Whether the text is the upper-case text, letter case aside.
bool SameUpper(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (UpperUnit(text[i]) != upper[i]) {
      return false;
    }
  }
  return true;
}

// The first "[" or "]" from `from` on, or the text's size. Eight units are looked at together
// where the processor has the instructions for it: most of a template holds no bracket.
std::size_t NextBracket(std::u16string_view text, std::size_t from) {
  const char16_t* const units = text.data();
  std::size_t i = from;
#ifdef __SSE2__
  const __m128i open = _mm_set1_epi16(u'[');
  const __m128i close = _mm_set1_epi16(u']');
  for (; i + 8 <= text.size(); i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi16(block, open), _mm_cmpeq_epi16(block, close)));
    if (found != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) / 2;
    }
  }
#endif
  for (; i < text.size(); ++i) {
    if (units[i] == u'[' || units[i] == u']') {
      return i;
    }
  }
  return text.size();
}

// The size of a piece in UTF-8; a short piece of ASCII, most pieces, counted on the spot.
std::uint64_t PieceBytes(std::u16string_view text) {
  if (text.size() > 32) {
    return Utf8Size(text);
  }
  for (const char16_t unit : text) {
    if (unit >= 0x80) {
      return Utf8Size(text);
    }
  }
  return text.size();
}

// Visits the text's pieces in their order.
template <typename Visit>
void ForEachToken(std::u16string_view text, const Visit& visit) {
  const auto add = [&](Kind kind, std::size_t offset, std::size_t length) {
    Token token{kind, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
    if (kind == Kind::Atom) {
      std::uint64_t hash = 0;
      for (const char16_t c : text.substr(offset + 1, length - 2)) {
        hash = hash * kBase + UpperUnit(c);
      }
      token.key = KeyOf(hash, length - 2);
    }
    visit(token);
  };
  std::size_t from = 0;
  for (std::size_t i = NextBracket(text, 0); i < text.size(); i = NextBracket(text, from)) {
    if (i > from) {
      add(Kind::Text, from, i - from);
    }
    std::size_t end = i;
    if (text[i] == u'[') {
      end = NextBracket(text, i + 1);
      end = end < text.size() && text[end] == u']' ? end : i;
    }
    add(end > i ? Kind::Atom : text[i] == u'[' ? Kind::Open : Kind::Close, i, end - i + 1);
    from = end + 1;
  }
  if (text.size() > from) {
    add(Kind::Text, from, text.size() - from);
  }
}

std::vector<Token> Tokens(std::u16string_view text) {
  std::vector<Token> tokens;
  ForEachToken(text, [&tokens](const Token& token) { tokens.push_back(token); });
  return tokens;
}

// Items kept in blocks of a fixed size that never move: growing neither copies what is held
// nor touches its memory a second time, as a vector's doubling does. A text of many copies
// makes many pieces, and their memory is most of the expansion's.
template <typename Item>
class Blocks {
 public:
  std::size_t size() const { return size_; }
  Item& operator[](std::size_t index) { return blocks_[index / kItems][index % kItems]; }
  const Item& operator[](std::size_t index) const {
    return blocks_[index / kItems][index % kItems];
  }
  Item& emplace_back() {
    if (size_ == blocks_.size() * kItems) {
      // Room for a whole block, taken up item by item: a short text touches only a little.
      blocks_.emplace_back().reserve(kItems);
    }
    ++size_;
    return blocks_.back().emplace_back();
  }

 private:
  static constexpr std::size_t kItems = 8192;
  std::vector<std::vector<Item>> blocks_;
  std::size_t size_ = 0;
};

// Ids kept by a hash of what each stands for, in open addressing: a table of a power-of-two
// size at most four fifths full, without an allocation of its own for each id. The caller
// tells whether an id stands for what is looked for.
class IdTable {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // The id for which `matches` holds, else the new id that `make` gives.
  template <typename Matches, typename Make>
  std::uint32_t FindOrAdd(std::uint64_t hash, const Matches& matches, const Make& make) {
    if (5 * (used_ + 1) > 4 * slots_.size()) {
      Grow();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Mixed(hash) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.id == kNone) {
        ++used_;
        slot.hash = hash;
        slot.id = make();
        return slot.id;
      }
      if (slot.hash == hash && matches(slot.id)) {
        return slot.id;
      }
    }
  }
  // The id for which `matches` holds, or kNone.
  template <typename Matches>
  std::uint32_t Find(std::uint64_t hash, const Matches& matches) const {
    if (slots_.empty()) {
      return kNone;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Mixed(hash) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.id == kNone) {
        return kNone;
      }
      if (slot.hash == hash && matches(slot.id)) {
        return slot.id;
      }
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t id = kNone;
  };

  static std::uint64_t Mixed(std::uint64_t hash) {
    hash ^= hash >> 31;
    hash *= 0x7FB5D329728EA185ULL;
    return hash ^ (hash >> 27);
  }
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id != kNone) {
        std::size_t i = Mixed(slot.hash) & mask;
        while (slots_[i].id != kNone) {
          i = (i + 1) & mask;
        }
        slots_[i] = slot;
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

struct Occurrence {
  NodeId open;
  NodeId close;
  OriginId origin;
  bool loop;
  std::uint64_t bytes;
  std::uint64_t copies = 1;  // how many times it stands in the text, shared copies counted
};

// A value whose copies of one pass are shared: the first copy is held as pieces between a
// Start and an End, each later copy as one Copy piece that stands for the same text. A copy
// behaves as its first copy as long as no "[" outside it has its content run into it and no
// "[" inside it has its content run out of it; a pass that would make one do so first turns
// every copy into pieces of its own. The first copy stands left of its later ones, so once
// the text left of the first "[" has passed the End, the later copies are that text.
struct Share {
  NodeId start = kNil;
  NodeId end = kNil;
  std::uint64_t copies = 1;         // how many times its first copy's pieces stand
  std::size_t outFrom = 0;          // where its text starts in the text written out
  std::size_t outTo = 0;            // and ends, once written out
  bool written = false;             // its End has been written out
  std::vector<NodeId> laterCopies;  // its Copy pieces
  // Once written out, when a copy is to be made pieces: its text as runs between its "]"s,
  // each with the names of all its pieces, and the "]"s. No "[" is left in it, so a "["'s
  // content that takes in part of such a run takes in the whole run.
  std::vector<Node> writtenPieces;
};

class AnyShapeExpansion {
 public:
  AnyShapeExpansion(const std::u16string& mal, const PlaceholderLookup& lookup,
                    std::uint64_t maxBytes)
      : lookup_(lookup), maxBytes_(maxBytes) {
    bytes_ = Utf8Size(mal);
    if (bytes_ > maxBytes_) {
      ThrowTooLarge();
    }
    InternOrigin();  // 0: the empty set, the template's own text
    // The template's pieces are made as its tokens are found: they are not kept.
    texts_.push_back(mal);
    tokens_.emplace_back();
    out_.reserve(mal.size());
    const auto [first, last] =
        InsertPieces(0, 0, 0, [mal](const auto& visit) { ForEachToken(mal, visit); });
    head_ = first;
    if (first != kNil) {
      Rekey(first, {}, last);
    }
  }

  std::u16string Run();

 private:
  std::u16string_view Text(const Node& node) const {
    return texts_[node.source].substr(node.offset, node.length);
  }
  std::uint64_t CopiesOf(const Node& node) const { return shares_[node.share].copies; }
  // Visits the pieces from `from` up to `until` (left out) by id; a Copy for which
  // descend(copy) holds is visited as its first copy's pieces, and so on within those. The
  // visit may add pieces.
  template <typename Descend, typename Visit>
  void ForEachPiece(NodeId from, NodeId until, const Descend& descend, const Visit& visit) const;
  // The pieces of copies that still stand as Copy, those written out included.
  void ForEachPieceOfCopies(NodeId from, NodeId until, const auto& visit) const {
    ForEachPiece(
        from, until, [](const Node& copy) { return copy.alive; }, visit);
  }
  void AppendText(NodeId from, NodeId until);
  bool Leaks(const std::vector<Occurrence>& found, bool endsOpen) const;
  bool OpenAfter(NodeId id, const std::unordered_map<NodeId, NodeId>& closes, bool endsOpen) const;
  void Unshare();
  void MakeWrittenPieces(Share& share);
  // Visits the pieces of a share's first copy, those of the copies in it included, once all
  // are written out.
  template <typename Visit>
  void ForEachWrittenPiece(const Share& share, const Visit& visit) const {
    ForEachPiece(
        nodes_[share.start].next, share.end, [](const Node&) { return true; },
        [&](NodeId id) {
          const Node& node = nodes_[id];
          if (node.kind == Kind::Text || node.kind == Kind::Close) {
            visit(node);
          }
        });
  }
  bool ShareCopies(const std::vector<Occurrence>& found, NodeId first, NameId nameId);
  void Collect(std::uint64_t key, const std::u16string& upperName, std::vector<Occurrence>& found,
               std::size_t from);
  OpenInfo& Info(NodeId id) { return opens_[nodes_[id].open]; }
  const OpenInfo& Info(NodeId id) const { return opens_[nodes_[id].open]; }
  static bool IsOpening(const Node& node) {
    return node.kind == Kind::Open || node.kind == Kind::Atom;
  }
  void AddSource(std::u16string_view text);
  std::pair<NodeId, NodeId> Insert(std::uint32_t source, OriginId origin, std::uint32_t share);
  template <typename ForEach>
  std::pair<NodeId, NodeId> InsertPieces(std::uint32_t source, OriginId origin, std::uint32_t share,
                                         const ForEach& forEach);
  NodeId NewPiece(Kind kind, std::uint32_t share);
  void Rekey(NodeId from, GroupHash group, NodeId mustReach);
  void SetKey(NodeId open, std::uint64_t key);
  bool Matches(NodeId open, std::u16string_view upperName, NodeId& close) const;
  void TakePass(NodeId first, NodeId close);
  [[noreturn]] void Fail(const std::vector<Occurrence>& found, std::uint64_t valueBytes) const;
  void Replace(const Occurrence& occurrence, OriginId origin);
  void Link(const Occurrence& occurrence, NodeId first, NodeId last);
  NameId NameOf(const std::u16string& upperName);
  std::span<const NameId> NamesOf(OriginId origin) const {
    const auto [from, size] = originSets_[origin];
    return std::span<const NameId>(originNames_).subspan(from, size);
  }
  OriginId InternOrigin();
  OriginId Union(const std::vector<OriginId>& ids);
  OriginId WithName(OriginId origin, NameId name);
  bool Holds(OriginId origin, NameId name) const;

  const PlaceholderLookup& lookup_;
  const std::uint64_t maxBytes_;
  std::uint64_t bytes_ = 0;  // the size of the loop's text in UTF-8
  std::u16string out_;
  std::vector<std::u16string_view> texts_;
  std::deque<std::u16string> values_;
  std::vector<std::vector<Token>> tokens_;
  Blocks<Node> nodes_;
  Blocks<OpenInfo> opens_;
  NodeId head_ = kNil;
  std::uint32_t pass_ = 0;
  std::uint32_t source_ = 0;  // the text of this pass's value among texts_
  // The "["s by the key of their content: each key's list, by the key's number.
  IdTable keyIds_;
  std::vector<std::uint64_t> keyOf_;
  std::vector<std::vector<NodeId>> byKey_;
  std::vector<NodeId>& EntriesOf(std::uint64_t key) {
    return byKey_[keyIds_.FindOrAdd(
        key, [&](std::uint32_t id) { return keyOf_[id] == key; },
        [&] {
          keyOf_.push_back(key);
          byKey_.emplace_back();
          return static_cast<std::uint32_t>(keyOf_.size() - 1);
        })];
  }
  // The names in upper case, one after another, each by where it starts and its length.
  IdTable names_;
  std::u16string nameText_;
  std::vector<std::pair<std::size_t, std::size_t>> nameAt_;
  // The sets of names, each sorted, one after another, by where each starts and its size;
  // the one being made is the scratch set at the end of originScratch_.
  IdTable originIds_;
  std::vector<NameId> originNames_;
  std::vector<std::pair<std::size_t, std::size_t>> originSets_;
  std::vector<NameId> originScratch_;
  IdTable withName_;  // by origin and name, the origin with the name
  std::vector<std::pair<OriginId, NameId>> withNameOf_;
  std::vector<OriginId> withNameResult_;
  std::vector<std::uint64_t> powers_;
  std::vector<NodeId> kept_;  // room for Collect, kept from pass to pass
  // How far Leaks and OpenAfter look before they take a "[" to be open.
  static constexpr std::size_t kLookAround = 256;
  std::vector<Share> shares_ = std::vector<Share>(1);  // 0: the text itself
  bool sharing_ = true;          // till a pass first turns the copies into pieces
  std::size_t laterCopies_ = 0;  // Copy pieces not yet written out
};

void AnyShapeExpansion::AddSource(std::u16string_view text) {
  source_ = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(text);
  tokens_.push_back(Tokens(text));
}

// New pieces for the whole source, linked among themselves; their first and last.
std::pair<NodeId, NodeId> AnyShapeExpansion::Insert(std::uint32_t source, OriginId origin,
                                                    std::uint32_t share) {
  return InsertPieces(source, origin, share, [&](const auto& visit) {
    for (const Token& token : tokens_[source]) {
      visit(token);
    }
  });
}

// New pieces for the tokens that `forEach` gives, linked among themselves; their first and
// last.
template <typename ForEach>
std::pair<NodeId, NodeId> AnyShapeExpansion::InsertPieces(std::uint32_t source, OriginId origin,
                                                          std::uint32_t share,
                                                          const ForEach& forEach) {
  NodeId first = kNil;
  NodeId last = kNil;
  forEach([&](const Token& token) {
    const auto id = static_cast<NodeId>(nodes_.size());
    Node& node = nodes_.emplace_back();
    node.share = share;
    node.source = source;
    node.offset = token.offset;
    node.length = token.length;
    node.origin = origin;
    node.kind = token.kind;
    node.prev = last;
    if (IsOpening(node)) {
      node.open = static_cast<std::uint32_t>(opens_.size());
      opens_.emplace_back().key = token.key;
    }
    if (last != kNil) {
      nodes_[last].next = id;
    } else {
      first = id;
    }
    last = id;
  });
  return {first, last};
}

// A piece without text of its own, not yet linked.
NodeId AnyShapeExpansion::NewPiece(Kind kind, std::uint32_t share) {
  const auto id = static_cast<NodeId>(nodes_.size());
  Node& node = nodes_.emplace_back();
  node.kind = kind;
  node.share = share;
  return id;
}

void AnyShapeExpansion::SetKey(NodeId open, std::uint64_t key) {
  OpenInfo& info = Info(open);
  if (!info.keyed || info.key != key) {
    info.keyed = true;
    info.key = key;
    EntriesOf(key).push_back(open);
  }
}

// Hashes the groups from `from` on, going on from the state of the group it stands in, and
// sets the keys of their "["s at each "]". Past `mustReach` it stops as soon as no "[" is
// waiting for its "]": the text after that is as it was. Text outside the "["s' contents is
// not hashed; a group's base lies just before its first "[".
void AnyShapeExpansion::Rekey(NodeId from, GroupHash group, NodeId mustReach) {
  bool reached = mustReach == kNil;
  const auto hashText = [&](std::u16string_view text) {
    for (const char16_t c : text) {
      group.hash = group.hash * kBase + UpperUnit(c);
    }
    group.pos += text.size();
  };
  const auto open = [&](NodeId id) {
    OpenInfo& info = Info(id);
    info.hashBefore = group.hash;
    info.posBefore = group.pos;
    info.prevOpen = group.lastOpen;
    group.lastOpen = id;
  };
  const auto close = [&] {
    for (NodeId id = group.lastOpen; id != kNil; id = Info(id).prevOpen) {
      const OpenInfo& info = Info(id);
      const std::uint64_t length = group.pos - info.posBefore - 1;
      if (powers_.empty()) {
        powers_.push_back(1);
      }
      while (powers_.size() <= std::min<std::uint64_t>(length, 4096)) {
        powers_.push_back(powers_.back() * kBase);
      }
      const std::uint64_t power = length < powers_.size() ? powers_[length] : Power(length);
      SetKey(id, KeyOf(group.hash - (info.hashBefore * kBase + u'[') * power, length));
    }
    group = {};
  };
  for (NodeId id = from; id != kNil;) {
    if (reached && group.lastOpen == kNil) {
      return;
    }
    const Node& node = nodes_[id];
    switch (node.kind) {
      case Kind::Text:
        if (group.lastOpen != kNil) {
          hashText(Text(node));
        }
        break;
      case Kind::Open:
        open(id);
        hashText(u"[");
        break;
      case Kind::Atom:
        if (group.lastOpen == kNil) {
          // Alone in its group: the key of its name, as the pieces were made.
          open(id);
          SetKey(id, Info(id).key);
          group = {};
          break;
        }
        open(id);
        hashText(Text(node).substr(0, node.length - 1));
        close();
        break;
      case Kind::Close:
        close();
        break;
      case Kind::Start:
      case Kind::End:
      case Kind::Copy:
        // Never inside a "["'s content: a pass that would put one there unshares first.
        break;
    }
    if (id == mustReach) {
      reached = true;
    }
    id = node.next;
  }
  // No "]" after them: these "["s stand for no occurrence.
  for (NodeId id = group.lastOpen; id != kNil; id = Info(id).prevOpen) {
    Info(id).keyed = false;
  }
}

// Whether the content of the "[" is the name, letter case aside; then `close` is the piece
// that holds its "]".
bool AnyShapeExpansion::Matches(NodeId open, std::u16string_view upperName, NodeId& close) const {
  if (nodes_[open].kind == Kind::Atom) {
    close = open;
    const std::u16string_view text = Text(nodes_[open]);
    return SameUpper(text.substr(1, text.size() - 2), upperName);
  }
  std::size_t at = 0;
  for (NodeId id = nodes_[open].next; id != kNil; id = nodes_[id].next) {
    const Node& node = nodes_[id];
    if (node.kind == Kind::Close) {
      close = id;
      return at == upperName.size();
    }
    std::u16string_view text = Text(node);
    if (node.kind == Kind::Atom) {
      text.remove_suffix(1);
    }
    if (!SameUpper(text, upperName.substr(at, text.size()))) {
      return false;
    }
    at += text.size();
    if (node.kind == Kind::Atom) {
      close = id;
      return at == upperName.size();
    }
  }
  return false;
}

NameId AnyShapeExpansion::NameOf(const std::u16string& upperName) {
  const std::u16string_view name = upperName;
  return names_.FindOrAdd(
      std::hash<std::u16string_view>()(name),
      [&](std::uint32_t id) {
        return std::u16string_view(nameText_).substr(nameAt_[id].first, nameAt_[id].second) == name;
      },
      [&] {
        nameAt_.emplace_back(nameText_.size(), name.size());
        nameText_ += name;
        return static_cast<NameId>(nameAt_.size() - 1);
      });
}

// The id of the set in originScratch_, sorted and without repeats.
OriginId AnyShapeExpansion::InternOrigin() {
  std::uint64_t hash = originScratch_.size();
  for (const NameId name : originScratch_) {
    hash = hash * kBase + name;
  }
  return originIds_.FindOrAdd(
      hash,
      [&](std::uint32_t id) {
        const std::span<const NameId> names = NamesOf(id);
        return std::equal(names.begin(), names.end(), originScratch_.begin(), originScratch_.end());
      },
      [&] {
        originSets_.emplace_back(originNames_.size(), originScratch_.size());
        originNames_.insert(originNames_.end(), originScratch_.begin(), originScratch_.end());
        return static_cast<OriginId>(originSets_.size() - 1);
      });
}

OriginId AnyShapeExpansion::Union(const std::vector<OriginId>& ids) {
  originScratch_.clear();
  for (const OriginId id : ids) {
    const std::span<const NameId> names = NamesOf(id);
    originScratch_.insert(originScratch_.end(), names.begin(), names.end());
  }
  std::sort(originScratch_.begin(), originScratch_.end());
  originScratch_.erase(std::unique(originScratch_.begin(), originScratch_.end()),
                       originScratch_.end());
  return InternOrigin();
}

OriginId AnyShapeExpansion::WithName(OriginId origin, NameId name) {
  const std::uint64_t pair = (std::uint64_t{origin} << 32) | name;
  const auto same = [&](std::uint32_t k) {
    return withNameOf_[k] == std::pair<OriginId, NameId>(origin, name);
  };
  if (const std::uint32_t k = withName_.Find(pair, same); k != IdTable::kNone) {
    return withNameResult_[k];
  }
  const std::span<const NameId> names = NamesOf(origin);
  originScratch_.assign(names.begin(), names.end());
  originScratch_.insert(std::upper_bound(originScratch_.begin(), originScratch_.end(), name), name);
  const OriginId result = InternOrigin();
  withName_.FindOrAdd(pair, same, [&] {
    withNameOf_.emplace_back(origin, name);
    withNameResult_.push_back(result);
    return static_cast<std::uint32_t>(withNameOf_.size() - 1);
  });
  return result;
}

bool AnyShapeExpansion::Holds(OriginId origin, NameId name) const {
  const std::span<const NameId> names = NamesOf(origin);
  return std::binary_search(names.begin(), names.end(), name);
}

template <typename Descend, typename Visit>
void AnyShapeExpansion::ForEachPiece(NodeId from, NodeId until, const Descend& descend,
                                     const Visit& visit) const {
  std::vector<std::pair<NodeId, NodeId>> resume;  // where each copy being visited goes on
  NodeId id = from;
  NodeId end = until;
  for (;;) {
    if (id == end || id == kNil) {
      if (resume.empty()) {
        return;
      }
      std::tie(id, end) = resume.back();
      resume.pop_back();
      continue;
    }
    const Node& node = nodes_[id];
    if (node.kind == Kind::Copy && descend(node)) {
      const Share& share = shares_[node.open];
      resume.emplace_back(node.next, end);
      id = nodes_[share.start].next;
      end = share.end;
      continue;
    }
    const NodeId next = node.next;
    visit(id);
    id = next;
  }
}

void AnyShapeExpansion::AppendText(NodeId from, NodeId until) {
  ForEachPieceOfCopies(from, until, [this](NodeId id) { out_ += Text(nodes_[id]); });
}

std::u16string AnyShapeExpansion::Run() {
  for (;;) {
    while (head_ != kNil && !IsOpening(nodes_[head_])) {
      Node& node = nodes_[head_];
      switch (node.kind) {
        case Kind::Start:
          shares_[node.open].outFrom = out_.size();
          break;
        case Kind::End:
          shares_[node.open].outTo = out_.size();
          shares_[node.open].written = true;
          break;
        case Kind::Copy:
          if (node.alive) {
            // Its first copy stands to the left, written out whole.
            const Share& share = shares_[node.open];
            const std::size_t length = share.outTo - share.outFrom;
            out_.reserve(out_.size() + length);
            out_.append(out_.data() + share.outFrom, length);
            node.alive = false;
            --laterCopies_;
          }
          break;
        default:
          out_ += Text(node);
          break;
      }
      head_ = node.next;
    }
    if (head_ == kNil) {
      break;
    }
    NodeId close = head_;
    if (nodes_[head_].kind == Kind::Open) {
      close = nodes_[head_].next;
      while (close != kNil && nodes_[close].kind != Kind::Close &&
             nodes_[close].kind != Kind::Atom) {
        close = nodes_[close].next;
      }
    }
    if (close == kNil) {
      break;  // a "[" with no "]" after it ends the passes
    }
    TakePass(head_, close);
  }
  AppendText(head_, kNil);
  return std::move(out_);
}

// The pass's occurrences among the "["s of this key whose content is the name, from the
// entry `from` on (the earlier ones were looked at). The rest under
// this key are gone, hashed anew under another key, or (rarely) another text of equal hash.
void AnyShapeExpansion::Collect(std::uint64_t key, const std::u16string& upperName,
                                std::vector<Occurrence>& found, std::size_t from) {
  std::vector<NodeId>& entries = EntriesOf(key);
  std::vector<NodeId>& kept = kept_;
  kept.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(from));
  for (std::size_t k = from; k < entries.size(); ++k) {
    // The pieces lie all over the store: the ones a few entries on are fetched meanwhile.
    if (k + 8 < entries.size()) {
      __builtin_prefetch(&nodes_[entries[k + 8]]);
    }
    if (k + 4 < entries.size()) {
      const Node& ahead = nodes_[entries[k + 4]];
      __builtin_prefetch(&opens_[ahead.open]);
      __builtin_prefetch(texts_[ahead.source].data() + ahead.offset);
    }
    const NodeId open = entries[k];
    OpenInfo& info = Info(open);
    if (!nodes_[open].alive || !info.keyed || info.key != key || info.stamp == pass_) {
      continue;
    }
    info.stamp = pass_;
    NodeId end = kNil;
    if (Matches(open, upperName, end)) {
      found.push_back({open, end, 0, false, 0});
    } else {
      kept.push_back(open);
    }
  }
  entries.swap(kept);
}

// Whether the text after the occurrence ending at `close` will stand inside a "["'s content
// once the pass has replaced it: the value leaves a "[" open, or it holds no "]" and a "["
// before the occurrence stays open through it. `closes` gives the occurrence's "[" by its "]".
bool AnyShapeExpansion::OpenAfter(NodeId close, const std::unordered_map<NodeId, NodeId>& closes,
                                  bool endsOpen) const {
  if (endsOpen) {
    return true;
  }
  // A long way back is taken as open: sharing ends sooner, and each pass stays short.
  for (std::size_t step = 0; step < kLookAround; ++step) {
    const NodeId open = closes.at(close);
    if (Info(open).prevOpen != kNil) {
      return true;
    }
    NodeId id = nodes_[open].prev;
    while (id != kNil && nodes_[id].kind == Kind::Text) {
      id = nodes_[id].prev;
    }
    if (id == kNil || !closes.contains(id)) {
      // A "]" that stays, a shared copy's bound or a Copy (no "[" is open across them), a
      // "[" (counted as its group's earlier "[" already) or the start.
      return id != kNil && nodes_[id].kind == Kind::Open;
    }
    close = id;  // another occurrence: open after it as well, if it is open before
  }
  return true;
}

// Whether replacing the occurrences with a value that holds no "]" or leaves a "[" open would
// run a "["'s content into a shared copy, out of one, or across a Copy.
bool AnyShapeExpansion::Leaks(const std::vector<Occurrence>& found, bool endsOpen) const {
  std::unordered_map<NodeId, NodeId> closes;
  for (const Occurrence& occurrence : found) {
    closes.emplace(occurrence.close, occurrence.open);
  }
  for (const Occurrence& occurrence : found) {
    std::size_t step = 0;
    for (NodeId id = nodes_[occurrence.close].next; id != kNil; id = nodes_[id].next) {
      const Kind kind = nodes_[id].kind;
      if (kind == Kind::Close || kind == Kind::Atom) {
        break;
      }
      if (++step > kLookAround) {
        return true;  // as in OpenAfter
      }
      if (kind == Kind::Start || kind == Kind::End || (kind == Kind::Copy && nodes_[id].alive)) {
        if (OpenAfter(occurrence.close, closes, endsOpen)) {
          return true;
        }
        break;
      }
    }
  }
  return false;
}

// The runs and "]"s of a share's text, once written out (Share::writtenPieces).
void AnyShapeExpansion::MakeWrittenPieces(Share& share) {
  const std::u16string& text =
      values_.emplace_back(out_.substr(share.outFrom, share.outTo - share.outFrom));
  const auto source = static_cast<std::uint32_t>(texts_.size());
  texts_.push_back(text);
  tokens_.emplace_back();
  std::vector<OriginId> origins;
  std::uint32_t at = 0;
  std::uint32_t runFrom = 0;
  const auto piece = [&](Kind kind, std::uint32_t offset, std::uint32_t length, OriginId origin) {
    Node& node = share.writtenPieces.emplace_back();
    node.kind = kind;
    node.source = source;
    node.offset = offset;
    node.length = length;
    node.origin = origin;
  };
  const auto endRun = [&] {
    if (at > runFrom) {
      piece(Kind::Text, runFrom, at - runFrom,
            origins.size() == 1 ? origins.front() : Union(origins));
    }
    origins.clear();
  };
  ForEachWrittenPiece(share, [&](const Node& node) {
    if (node.kind == Kind::Close) {
      endRun();
      piece(Kind::Close, at, 1, node.origin);
      ++at;
      runFrom = at;
      return;
    }
    if (node.length > 0 &&
        std::find(origins.begin(), origins.end(), node.origin) == origins.end()) {
      origins.push_back(node.origin);
    }
    at += node.length;
  });
  endRun();
}

// Turns every Copy not yet written out into pieces of its own, a copy of its first copy's
// pieces as they stand, and shares nothing from now on. The copies met inside are made
// pieces in their turn: a share's copies only hold those of later shares.
void AnyShapeExpansion::Unshare() {
  sharing_ = false;
  for (std::size_t s = 1; s < shares_.size(); ++s) {
    for (std::size_t k = 0; k < shares_[s].laterCopies.size(); ++k) {
      const NodeId copy = shares_[s].laterCopies[k];
      if (!nodes_[copy].alive) {
        continue;
      }
      std::unordered_map<NodeId, NodeId> opens;  // the first copy's "["s to this copy's
      NodeId first = kNil;
      NodeId last = kNil;
      if (shares_[s].written) {
        if (shares_[s].writtenPieces.empty()) {
          MakeWrittenPieces(shares_[s]);
        }
        for (const Node& piece : shares_[s].writtenPieces) {
          const auto made = static_cast<NodeId>(nodes_.size());
          Node& node = nodes_.emplace_back();
          node = piece;
          node.prev = last;
          if (last != kNil) {
            nodes_[last].next = made;
          } else {
            first = made;
          }
          last = made;
        }
      }
      // A copy inside that has been written out stands left of every "[": its first copy's
      // pieces are taken in its place.
      const auto takePiece = [&](NodeId id) {
        const Node from = nodes_[id];
        if (from.kind == Kind::Start || from.kind == Kind::End) {
          return;
        }
        const auto made = static_cast<NodeId>(nodes_.size());
        Node& node = nodes_.emplace_back();
        node = from;
        node.share = 0;
        node.prev = last;
        node.next = kNil;
        if (node.kind == Kind::Copy) {
          shares_[node.open].laterCopies.push_back(made);
        } else if (IsOpening(node)) {
          OpenInfo info = Info(id);
          info.prevOpen = info.prevOpen == kNil ? kNil : opens.at(info.prevOpen);
          info.stamp = 0;
          node.open = static_cast<std::uint32_t>(opens_.size());
          opens_.emplace_back() = info;
          opens.emplace(id, made);
          if (info.keyed) {
            EntriesOf(info.key).push_back(made);
          }
        }
        if (last != kNil) {
          nodes_[last].next = made;
        } else {
          first = made;
        }
        last = made;
      };
      if (!shares_[s].written) {
        ForEachPiece(
            nodes_[shares_[s].start].next, shares_[s].end,
            [](const Node& inner) { return !inner.alive; }, takePiece);
      }
      Node& replaced = nodes_[copy];
      replaced.alive = false;
      const NodeId left = replaced.prev;
      const NodeId right = replaced.next;
      if (first == kNil) {
        first = right;
      } else {
        nodes_[first].prev = left;
        nodes_[last].next = right;
      }
      if (left != kNil) {
        nodes_[left].next = first;
      }
      if (head_ == copy) {
        head_ = first;
      }
      if (right != kNil) {
        nodes_[right].prev = last != kNil ? last : left;
      }
    }
  }
  for (Share& share : shares_) {
    share.copies = 1;
  }
  laterCopies_ = 0;
}

void AnyShapeExpansion::TakePass(NodeId first, NodeId close) {
  // The text from the "[" to the "]", both left out.
  std::u16string name;
  for (NodeId id = first;; id = nodes_[id].next) {
    const Node& node = nodes_[id];
    const std::size_t skip = id == first ? 1 : 0;
    const std::size_t cut = id == close ? 1 : 0;
    name += Text(node).substr(skip, node.length - skip - cut);
    if (id == close) {
      break;
    }
  }
  const std::u16string upperName = AnsiUpperCase(name);
  const std::uint64_t key = Info(first).key;
  const NameId nameId = NameOf(upperName);
  ++pass_;
  const std::u16string& value = values_.emplace_back(lookup_(name));
  const std::uint64_t valueBytes = Utf8Size(value);
  AddSource(value);

  std::vector<Occurrence> found;
  Collect(key, upperName, found, 0);
  if (laterCopies_ > 0) {
    bool holdsClose = false;
    bool endsOpen = false;
    for (const Token& token : tokens_[source_]) {
      holdsClose = holdsClose || token.kind == Kind::Close || token.kind == Kind::Atom;
      endsOpen = token.kind == Kind::Open || (endsOpen && token.kind == Kind::Text);
    }
    if ((!holdsClose || endsOpen) && Leaks(found, endsOpen)) {
      const std::size_t looked = EntriesOf(key).size();
      Unshare();
      Collect(key, upperName, found, looked);  // those in the copies just made
    }
  }

  std::uint64_t replaced = 0;
  std::uint64_t count = 0;
  bool loop = false;
  std::vector<OriginId> origins;
  for (Occurrence& occurrence : found) {
    origins.clear();
    for (NodeId id = occurrence.open;; id = nodes_[id].next) {
      const Node& node = nodes_[id];
      occurrence.bytes += PieceBytes(Text(node));
      if (std::find(origins.begin(), origins.end(), node.origin) == origins.end()) {
        origins.push_back(node.origin);
      }
      if (id == occurrence.close) {
        break;
      }
    }
    occurrence.origin = origins.size() == 1 ? origins.front() : Union(origins);
    occurrence.loop = Holds(occurrence.origin, nameId);
    occurrence.copies = CopiesOf(nodes_[occurrence.open]);
    loop = loop || occurrence.loop;
    // Within the bound, each copy stands for at least the two bytes of its brackets.
    replaced += occurrence.copies * occurrence.bytes;
    count += occurrence.copies;
  }
  const bool tooLarge =
      (valueBytes > 0 &&
       count > (std::numeric_limits<std::uint64_t>::max() - bytes_) / valueBytes) ||
      bytes_ + count * valueBytes - replaced > maxBytes_;
  if (loop || tooLarge) {
    Fail(found, valueBytes);
  }
  bytes_ = bytes_ + count * valueBytes - replaced;

  // A value whose "["s all meet their "]" is shared among the copies that stand as the
  // first: of the same origin, outside any "["'s content.
  bool shares = sharing_ && found.size() > 1;
  bool holdsPlaceholder = false;
  for (const Token& token : tokens_[source_]) {
    shares = shares && token.kind != Kind::Open;
    holdsPlaceholder = holdsPlaceholder || token.kind == Kind::Atom;
  }
  if (shares && holdsPlaceholder && ShareCopies(found, first, nameId)) {
    return;
  }
  for (const Occurrence& occurrence : found) {
    Replace(occurrence, WithName(occurrence.origin, nameId));
  }
}

// Replaces the occurrences, the one at `first` with the pass's value as pieces between a
// Start and an End, those that stand as it does with a Copy, the others as pieces.
bool AnyShapeExpansion::ShareCopies(const std::vector<Occurrence>& found, NodeId first,
                                    NameId nameId) {
  const auto head = std::find_if(found.begin(), found.end(),
                                 [first](const Occurrence& o) { return o.open == first; });
  if (head == found.end()) {
    return false;
  }
  const OriginId headOrigin = head->origin;
  const auto later = [&](const Occurrence& occurrence) {
    return occurrence.open != first && occurrence.origin == headOrigin &&
           Info(occurrence.open).prevOpen == kNil;
  };
  if (std::none_of(found.begin(), found.end(), later)) {
    return false;
  }
  const OriginId origin = WithName(headOrigin, nameId);
  const auto id = static_cast<std::uint32_t>(shares_.size());
  shares_.emplace_back();
  std::uint64_t copies = 0;
  for (const Occurrence& occurrence : found) {
    if (occurrence.open == first) {
      const std::uint32_t outer = nodes_[first].share;
      const NodeId start = NewPiece(Kind::Start, outer);
      const NodeId end = NewPiece(Kind::End, outer);
      nodes_[start].open = id;
      nodes_[end].open = id;
      auto [from, to] = Insert(source_, origin, id);
      nodes_[start].next = from;
      nodes_[from].prev = start;
      nodes_[to].next = end;
      nodes_[end].prev = to;
      shares_[id].start = start;
      shares_[id].end = end;
      copies += occurrence.copies;
      Link(occurrence, start, end);
    } else if (later(occurrence)) {
      const NodeId copy = NewPiece(Kind::Copy, nodes_[occurrence.open].share);
      nodes_[copy].open = id;
      shares_[id].laterCopies.push_back(copy);
      ++laterCopies_;
      copies += occurrence.copies;
      Link(occurrence, copy, copy);
    } else {
      Replace(occurrence, WithName(occurrence.origin, nameId));
    }
  }
  shares_[id].copies = copies;
  return true;
}

// The failure the loop meets in this pass, found as the loop builds its next text: the
// first placeholder that leads back to itself, unless the text grows past the bound before.
void AnyShapeExpansion::Fail(const std::vector<Occurrence>& found, std::uint64_t valueBytes) const {
  std::unordered_map<NodeId, const Occurrence*> starts;
  for (const Occurrence& occurrence : found) {
    starts.emplace(occurrence.open, &occurrence);
  }
  std::uint64_t size = Utf8Size(out_);
  NodeId skipTo = kNil;  // the "]" of the occurrence being passed
  ForEachPieceOfCopies(head_, kNil, [&](NodeId id) {
    if (skipTo != kNil) {
      skipTo = id == skipTo ? kNil : skipTo;
      return;
    }
    const auto start = starts.find(id);
    if (start == starts.end()) {
      size += PieceBytes(Text(nodes_[id]));
      return;
    }
    const Occurrence& occurrence = *start->second;
    if (size > maxBytes_) {
      ThrowTooLarge();
    }
    if (occurrence.loop) {
      std::u16string placeholder;
      for (NodeId in = occurrence.open;; in = nodes_[in].next) {
        placeholder += Text(nodes_[in]);
        if (in == occurrence.close) {
          break;
        }
      }
      ThrowPlaceholderLoop(placeholder);
    }
    size += valueBytes;
    if (size > maxBytes_) {
      ThrowTooLarge();
    }
    skipTo = occurrence.close == id ? kNil : occurrence.close;
  });
  ThrowTooLarge();
}

// Puts a copy of the pass's value in place of the occurrence.
void AnyShapeExpansion::Replace(const Occurrence& occurrence, OriginId origin) {
  const auto [first, last] = Insert(source_, origin, nodes_[occurrence.open].share);
  Link(occurrence, first, last);
}

// Puts the pieces from first to last (none when first is kNil) in place of the occurrence and
// hashes again the contents that change: those of the group's earlier "["s and of the new
// pieces' "["s.
void AnyShapeExpansion::Link(const Occurrence& occurrence, NodeId first, NodeId last) {
  const OpenInfo& info = Info(occurrence.open);
  const GroupHash before{info.hashBefore, info.posBefore, info.prevOpen};
  const NodeId left = nodes_[occurrence.open].prev;
  const NodeId right = nodes_[occurrence.close].next;
  for (NodeId id = occurrence.open;; id = nodes_[id].next) {
    nodes_[id].alive = false;
    if (id == occurrence.close) {
      break;
    }
  }
  if (first == kNil) {
    first = right;
  } else {
    nodes_[first].prev = left;
    nodes_[last].next = right;
  }
  if (left != kNil) {
    nodes_[left].next = first;
  }
  if (occurrence.open == head_) {
    head_ = first;
  }
  if (right != kNil) {
    nodes_[right].prev = last != kNil ? last : left;
  }
  if (first != kNil) {
    Rekey(first, before, last);
  } else if (before.lastOpen != kNil) {
    // Nothing left between the group's earlier "["s and the end: they have no "]" now.
    for (NodeId id = before.lastOpen; id != kNil; id = Info(id).prevOpen) {
      Info(id).keyed = false;
    }
  }
}

}  // namespace

std::u16string ExpandAnyShape(const std::u16string& templateText, const PlaceholderLookup& lookup,
                              std::uint64_t maxBytes) {
  return AnyShapeExpansion(templateText, lookup, maxBytes).Run();
}

}  // namespace tandrel
