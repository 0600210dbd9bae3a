/*
 * Checks that ReadAllText counts while reading, since /dev/zero has no size to ask for.
 */
#include <gtest/gtest.h>

#include "text_file_limit.h"

namespace tandrel {
namespace {

TEST(ReadAllText, RefusesADeviceWithoutEndOnceItHasGivenMoreThan1GiB) {
  ExpectRefusedAsTooLarge(u"/dev/zero");
}

}  // namespace
}  // namespace tandrel
