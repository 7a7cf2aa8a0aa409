// Language libraries under wine: the product's Language.dll and a three-language test
// library (setup_ui_lang3.dll) are loaded as data, their strings and icons read; a library
// that is missing or no library at all leaves every text empty.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setup/ui/LanguageLibrary_win.h"
#include "tests/win/setup_system_testutil.h"

namespace {

// Languages are numbered from 1. Each must have all nine texts of section 900, plus the icon name
// that section 0 item 2 holds.
TEST(LanguageLibrary, TheProductsLibraryHasEveryFrameTextInEachLanguage) {
  TLanguage language;
  ASSERT_TRUE(language.LoadLanguageLibrary(systest::ProgramDir() + "\\Language.dll"));
  ASSERT_GE(language.LanguageCount(), 2);
  std::set<std::string> captions, icons;
  for (int32_t n = 1; n <= language.LanguageCount(); ++n) {
    SCOPED_TRACE(n);
    language.SetLanguage(n);
    EXPECT_EQ(language.CurrentLanguage(), n);
    for (int32_t number = 1; number <= 9; ++number)
      EXPECT_NE(language.GetText(900, number), "") << number;
    captions.insert(language.GetText(900, 1));
    const std::string iconName = language.GetText(0, 2);
    EXPECT_NE(iconName, "");
    icons.insert(iconName);
    TIconOwner icon = language.LanguageIcon();
    EXPECT_TRUE(icon.Valid()) << iconName;
  }
  // The sets only grow for new strings, so sizes equal to the count mean no two languages share a
  // caption or an icon name.
  EXPECT_EQ(captions.size(), static_cast<size_t>(language.LanguageCount()));
  EXPECT_EQ(icons.size(), static_cast<size_t>(language.LanguageCount()));
}

TEST(LanguageLibrary, TextsCountsAndIconsOfTheTestLibrary) {
  TLanguage language;
  ASSERT_TRUE(language.LoadLanguageLibrary(systest::ProgramDir() + "\\setup_ui_lang3.dll"));
  EXPECT_EQ(language.LanguageCount(), 3);
  struct Case {
    int32_t language, section, number;
    std::string text;
  } cases[] = {
      {1, 20, 1, "L1 20.1"},      {2, 20, 1, "L2 20.1"},       {3, 140, 5, "L3 140.5"},
      {2, 900, 3, "&Next L2 900.3"}, {1, 200, 42, "L1 200.42"}, {3, 0, 2, "LANGUAGE3"},
      {1, 999, 1, std::string(255 - 8, 'x')},  // read into 256 bytes: 255 characters
      {2, 999, 1, ""},            {1, 20, 6, ""},
  };
  HICON previous = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    language.SetLanguage(c.language);
    EXPECT_EQ(language.GetText(c.section, c.number), c.text);
    TIconOwner icon = language.LanguageIcon();
    ASSERT_TRUE(icon.Valid());
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
    BITMAP bm = {};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    // GetIconInfo hands back bitmaps that the caller must delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // No two consecutive cases have the same language, so each case must give a different icon
    // handle from the one before.
    EXPECT_NE(icon.Get(), previous);
    previous = icon.Get();
  }
}

TEST(LanguageLibrary, WhatCannotBeLoadedGivesEmptyTexts) {
  const std::string notALibrary = systest::WorkDir() + "\\not-a-library.dll";
  HANDLE f = CreateFileA(notALibrary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  // Thirteen bytes that begin with "MZ" but cannot be loaded as a module.
  WriteFile(f, "MZ not really", 13, &written, nullptr);
  CloseHandle(f);
  for (const std::string& path : {systest::WorkDir() + "\\missing\\Language.dll", notALibrary}) {
    SCOPED_TRACE(path);
    TLanguage language;
    EXPECT_FALSE(language.LoadLanguageLibrary(path));
    EXPECT_EQ(language.LanguageCount(), 0);
    EXPECT_EQ(language.GetText(900, 1), "");
    EXPECT_FALSE(language.LanguageIcon().Valid());
    language.SetLanguage(2);
    // With no languages, SetLanguage(2) leaves the current language at 1.
    EXPECT_EQ(language.CurrentLanguage(), 1);
  }
  // A library freed or replaced by one that fails: nothing of the old one stays.
  TLanguage language;
  ASSERT_TRUE(language.LoadLanguageLibrary(systest::ProgramDir() + "\\setup_ui_lang3.dll"));
  EXPECT_EQ(language.GetText(900, 1), "L1 900.1");
  // A failed load after a good one drops the old library, so its texts read as empty afterwards.
  EXPECT_FALSE(language.LoadLanguageLibrary(notALibrary));
  EXPECT_EQ(language.GetText(900, 1), "");
  DeleteFileA(notALibrary.c_str());
}

}  // namespace
