// The language library of a run on Windows: Language.dll beside the program, loaded as a
// data file (none of its code ever runs), its strings read through LoadString into 256
// bytes, its icons by name. TLanguage is what the windows use: load, choose a language,
// get texts and the language's icon.
//
// Ownership: TLanguage owns the loaded library; one object serves every window of a run
// and lives as long as they do.
#pragma once

#include <cstdint>
#include <string>

#include "setup/ui/Forms_win.h"
#include "setup/ui/LanguageTexts.h"

class TLanguageLibrary : public TTextSource {
 public:
  // False when the library cannot be loaded (what was loaded before is freed either way).
  bool Load(const std::string& path);
  void Free() { module_.Reset(); }
  bool Loaded() const { return module_.Valid(); }
  bool ReadString(uint32_t id, std::string& text) override;
  // The icon resource name, 32 x 32; empty owner when there is none.
  TIconOwner Icon(const std::string& name) const;

 private:
  TModule module_;
};

class TLanguage {
 public:
  TLanguage() = default;
  TLanguage(const TLanguage&) = delete;
  TLanguage& operator=(const TLanguage&) = delete;

  // False only when the library cannot be loaded; the texts are then all empty.
  bool LoadLanguageLibrary(const std::string& path);
  void FreeLanguageLibrary();

  void SetLanguage(int32_t n) { texts_.SetLanguage(n); }
  int32_t CurrentLanguage() const { return texts_.CurrentLanguage(); }
  int32_t LanguageCount() const { return texts_.LanguageCount(); }
  std::string GetText(int32_t section, int32_t number) { return texts_.GetText(section, number); }
  // The icon named by text (0, 2) of the current language; empty when missing.
  TIconOwner LanguageIcon();
  const TLanguageTexts& Texts() const { return texts_; }

 private:
  TLanguageLibrary library_;
  TLanguageTexts texts_;
};
