// The owner of a descriptor hands on what the system says when it closes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/posix_file.h"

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

}  // namespace
}  // namespace tandrel
