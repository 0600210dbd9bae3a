// The owner of a descriptor hands on what the system says when it closes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/posix_file.h"
#include "platform/unique_resource.h"

namespace tandrel {
namespace {

TEST(UniqueResource, CloseReportsWhatTheSystemSaysAndHoldsNothingAfter) {
  UniqueFd file(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file);
  EXPECT_TRUE(file.close()) << "nothing held, nothing to fail";

  // A descriptor closed behind the owner's back: the system refuses to close it again.
  UniqueFd stale(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(stale);
  ::close(stale.get());
  EXPECT_FALSE(stale.close());
  EXPECT_FALSE(stale);
}

// A handle whose release needs two values, as a device context needs its window.
struct LentPair {
  int lender = 0;
  int item = 0;
  bool operator==(const LentPair&) const = default;
};
std::vector<std::pair<int, int>> returned;
void GiveBack(const LentPair& pair) noexcept {
  returned.emplace_back(pair.lender, pair.item);
}
using UniqueLentPair = UniqueResource<LentPair, GiveBack>;

TEST(UniqueResource, AHandleOfSeveralValuesIsFreedOnceWithAllOfThem) {
  returned.clear();
  {
    UniqueLentPair none;
    EXPECT_FALSE(none);
    UniqueLentPair lent(LentPair{7, 42});
    ASSERT_TRUE(lent);
    EXPECT_EQ(lent->lender, 7);
    EXPECT_EQ(lent->item, 42);
    none = std::move(lent);
    EXPECT_FALSE(lent);
    EXPECT_TRUE(returned.empty()) << "a move frees nothing";
  }
  EXPECT_EQ(returned, (std::vector<std::pair<int, int>>{{7, 42}}));
}

}  // namespace
}  // namespace tandrel
