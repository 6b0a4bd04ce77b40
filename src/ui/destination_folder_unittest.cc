#include "ui/destination_folder.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(DestinationFolderTest, ThePickedFolderGetsTheProductsFolder) {
  const struct {
    const char* picked;
    const char* destination;
  } cases[] = {
      {"C:\\Program Files", "C:\\Program Files\\Quor\\qpk9.4.0_02\\"},
      {"C:\\", "C:\\Quor\\qpk9.4.0_02\\"},
      {"D:\\Apps\\", "D:\\Apps\\Quor\\qpk9.4.0_02\\"},
      // Already the maker's folder, or the product's own: not twice.
      {"D:\\Apps\\Quor", "D:\\Apps\\Quor\\qpk9.4.0_02\\"},
      {"D:\\Apps\\quor\\", "D:\\Apps\\quor\\qpk9.4.0_02\\"},
      {"D:\\Apps\\Quor\\qpk9.4.0_02", "D:\\Apps\\Quor\\qpk9.4.0_02\\"},
      {"D:\\QPK9.4.0_02", "D:\\QPK9.4.0_02\\"},
      // Only whole names count.
      {"D:\\MyQuor", "D:\\MyQuor\\Quor\\qpk9.4.0_02\\"},
      {"D:\\oldqpk9.4.0_02", "D:\\oldqpk9.4.0_02\\Quor\\qpk9.4.0_02\\"},
      {"\\\\server\\share", "\\\\server\\share\\Quor\\qpk9.4.0_02\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.destination, destinationForPickedFolder(c.picked, "9.4.0_02")) << c.picked;
  }
}

}  // namespace
}  // namespace ui
