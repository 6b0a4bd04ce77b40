/*
 * Checks the lookup of resources in the test program itself and in kernel32. Binary resources are
 * compared through bytesOf or by their size, and failures by the exception's text. StringResource
 * swallows its exceptions, so its tests capture the log and look there for the error.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include "platform/sys_error.h"
#include "resource_ids.h"
#include "support/log_capture.h"

namespace {

// The resources come from testdata/platform_unittests.rc.

std::string bytesOf(const Resource& resource) {
  const Resource::Data data = resource.getPtr();
  // Resource data has no terminator, so the length must come from `size`.
  return std::string(static_cast<const char*>(data.data), data.size);
}

TEST(ResourceTest, DataOfTheProgramsOwnResources) {
  EXPECT_EQ("0123456789AB", bytesOf(Resource(201, "QUOR_TEST_DATA")));
  EXPECT_EQ("named", bytesOf(Resource("QUORPAGE", "QUOR_TEST_DATA")));
  EXPECT_EQ(GetModuleHandleW(nullptr), Resource(201, "QUOR_TEST_DATA").module());
  const Resource::Data version = Resource(1, 16 /* RT_VERSION */).getPtr();
  // An ASSERT, because the next check reads the first WORD of the data.
  ASSERT_GT(version.size, 6u);
  // A version block starts with its length, the value's length and type,
  // then the key "VS_VERSION_INFO".
  EXPECT_EQ(version.size, *static_cast<const WORD*>(version.data));
}

TEST(ResourceTest, ResourcesOfAnotherModule) {
  // Takes no reference and needs no release; kernel32 stays loaded for the life of the process.
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const Resource version(1, 16 /* RT_VERSION */, kernel32);
  EXPECT_EQ("#1", version.nameText());
  EXPECT_EQ("#16", version.typeText());
  EXPECT_GT(version.getPtr().size, 52u);
}

TEST(ResourceTest, MissingResourcesNameThemselvesAndTheError) {
  struct Case {
    Resource resource;
    std::string context;
    DWORD code;
  };
  // Windows tells two cases apart: no resource of that type at all, or a known type without that
  // name. QUOR_TEST_DATA exists in this program, so the last two cases get the second code.
  const Case cases[] = {
      // The launcher's package, which this program does not carry.
      {Resource(IDR_PRODUCT_PACKAGE, "QUOR_INSTALLER"),
       "cannot find resource (name='#" + std::to_string(IDR_PRODUCT_PACKAGE) +
           "', type='QUOR_INSTALLER')",
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {Resource(202, "QUOR_TEST_DATA"), "cannot find resource (name='#202', type='QUOR_TEST_DATA')",
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {Resource("OTHER", "QUOR_TEST_DATA"),
       "cannot find resource (name='OTHER', type='QUOR_TEST_DATA')", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    try {
      c.resource.getPtr();
      FAIL() << c.context;
    } catch (const VexError<SysError>& e) {
      // The qualified call picks SysError's own text; e.what() also carries the throw site, which
      // is checked next.
      EXPECT_EQ(makeMessage("System error", SYS_API(FindResourceA), c.context, c.code),
                e.SysError::what());
      EXPECT_NE(std::string::npos, std::string(e.what()).find(") at Resource::getPtr(): "));
    }
  }
}

TEST(StringResourceTest, EntriesMissingEntriesAndMissingBlocks) {
  // Must exist before the first lookup, so that the records hold just what this test logs.
  test_support::ScopedLogCapture log;
  EXPECT_EQ("first entry", StringResource(4000).string("default"));
  EXPECT_EQ(u8"Gr\u00fc\u00dfe \u4e2d", StringResource(4002).string());
  // 4000 is a multiple of 16, so entries 4000 to 4015 share one block and 4016 starts the next.
  EXPECT_EQ("last of the block", StringResource(4015).string());
  // A missing entry of an existing block is empty; nothing is wrong.
  EXPECT_EQ("", StringResource(4001).string("default"));
  // Checked before the failing lookups below, which do log.
  EXPECT_TRUE(log.records().empty());

  // No block: the default, and the error in the log.
  EXPECT_EQ("default", StringResource(5000).string("default"));
  // Without an argument the default is an empty string, so only the log tells this failure from an
  // empty entry.
  EXPECT_EQ("", StringResource(4016).string());
  auto records = log.records();
  // Stops the test before records[0] is read from an empty list.
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("ERROR", records[0].level);
  EXPECT_EQ("StringResource::string", records[0].function);
  EXPECT_NE(std::string::npos,
            records[0].message.find("cannot find resource (name='#5000', type='#6'). System error "
                                    "[1814]"))
      << records[0].message;
  // Position 0: the message has to start with this text.
  EXPECT_EQ(0u, records[0].message.find("Exception with message '"));
}

}  // namespace
