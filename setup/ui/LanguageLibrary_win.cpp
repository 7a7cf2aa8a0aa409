/*
 * Loads the language library as a data file and serves TLanguageTexts its strings, and the
 * language icon, from that module.
 */
#include "setup/ui/LanguageLibrary_win.h"

bool TLanguageLibrary::Load(const std::string& path) {
  module_.Reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  return module_.Valid();
}

bool TLanguageLibrary::ReadString(uint32_t id, std::string& text) {
  text.clear();
  if (!module_) return false;
  char buffer[256] = {};
  // LoadStringA copies at most 255 characters plus a null, and returns 0 when the string is
  // missing.
  const int n = LoadStringA(module_.Get(), id, buffer, sizeof buffer);
  if (n <= 0) return false;
  text.assign(buffer, static_cast<size_t>(n));
  return true;
}

TIconOwner TLanguageLibrary::Icon(const std::string& name) const {
  if (!module_ || name.empty()) return TIconOwner();
  return TIconOwner(static_cast<HICON>(LoadImageA(module_.Get(), name.c_str(), IMAGE_ICON, 32, 32, 0)));
}

bool TLanguage::LoadLanguageLibrary(const std::string& path) {
  const bool loaded = library_.Load(path);
  texts_.Attach(loaded ? &library_ : nullptr);
  return loaded;
}

void TLanguage::FreeLanguageLibrary() {
  // Detaching first zeroes the counts, so later lookups never read the freed module.
  texts_.Detach();
  library_.Free();
}

TIconOwner TLanguage::LanguageIcon() { return library_.Icon(texts_.IconName()); }
