// BuildLangLibrary / ReadLangLibrary: see LangLibrary.h.
#include "tools/parvane/LangLibrary.h"

#include <map>

#include "setup/script/Text1250.h"
#include "tools/parvane/SfxBuild.h"  // ReadWholeFile, WriteFileAtomic

namespace parvane {

namespace {

// Maps each Windows-1250 byte to its code point as one UTF-16 unit. A byte the table leaves
// without a code point (CodePointOf1250 gives 0) is kept as its own value.
std::u16string Utf16From1250(const std::string& text) {
  std::u16string out;
  for (char c : text) {
    uint32_t cp = CodePointOf1250(static_cast<uint8_t>(c));
    out.push_back(static_cast<char16_t>(cp != 0 ? cp : static_cast<uint8_t>(c)));
  }
  return out;
}

// The reverse of Utf16From1250. Any unit the code page cannot hold becomes '?', and so does
// U+0000, since ByteOf1250 never yields 0.
std::string Text1250From16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    int b = ByteOf1250(c);
    out.push_back(b > 0 ? static_cast<char>(b) : '?');
  }
  return out;
}

}  // namespace

// Upper-cases in Windows-1250 before widening, so two icon texts that differ only in case get the
// same resource name.
std::u16string IconResourceName(const std::string& text1250) {
  return Utf16From1250(UpperCase1250(text1250));
}

ToolStatus BuildLangLibrary(const LangTable& table, const std::vector<LangIconSource>& icons,
                            PeMachine machine, std::vector<uint8_t>* image) {
  std::vector<std::pair<uint16_t, std::u16string>> strings;
  // Entry k takes string id k + 3, so at most 0xFFFF - 2 entries keep every id within 16 bits:
  // 65533 entries end at id 0xFFFF.
  const size_t most = 0xFFFF - 2;
  if (table.entries.size() > most)
    return ToolStatus::Error("a library holds at most " + std::to_string(most) + " entries");
  strings.emplace_back(1, Utf16From1250(std::to_string(table.languageCount)));
  strings.emplace_back(2, Utf16From1250(std::to_string(table.entries.size())));
  for (size_t k = 0; k < table.entries.size(); ++k)
    strings.emplace_back(static_cast<uint16_t>(k + 3), Utf16From1250(LangEntryString(table.entries[k])));
  std::vector<Resource> resources;
  ToolStatus st = StringTableResources(strings, &resources);
  if (!st.ok) return st;

  // The checks run in this order: the language is in the table, it has an icon text, it has no
  // icon yet, and its upper-cased name is still free. Both maps keep the first origin so the
  // message can name it.
  std::map<int, std::string> iconOf;             // language -> origin
  std::map<std::u16string, std::string> named;   // resource name -> origin
  uint32_t nextId = 1;
  for (const LangIconSource& icon : icons) {
    std::string lang = "language " + std::to_string(icon.language);
    if (icon.language < 1 || icon.language > table.languageCount)
      return ToolStatus::Error(icon.origin + ": " + lang + " is not in the table (it has " +
                               std::to_string(table.languageCount) + ")");
    std::string text = table.IconName(icon.language);
    if (text.empty())
      return ToolStatus::Error(icon.origin + ": " + lang + " has no text 0 2 to name its icon");
    auto given = iconOf.emplace(icon.language, icon.origin);
    if (!given.second)
      return ToolStatus::Error(icon.origin + ": " + lang + " already has the icon " + given.first->second);
    std::u16string name = IconResourceName(text);
    auto free = named.emplace(name, icon.origin);
    if (!free.second)
      return ToolStatus::Error(icon.origin + ": the icon name '" + parvane::Cp1250ToUtf8(text) +
                               "' is already taken by " + free.first->second);
    std::vector<IconImage> images;
    st = ParseIconFile(icon.iconFile, &images);
    if (!st.ok) return ToolStatus::Error(icon.origin + ": " + st.message);
    // Image ids run on across all icons, starting from 1. This check keeps the last id this icon
    // takes, nextId + size - 1, at most 0xFFFE.
    if (nextId + images.size() > 0xFFFF) return ToolStatus::Error(icon.origin + ": too many icon images");
    Resource group;
    group.type = ResourceId::Number(kResourceGroupIcon);
    group.name = ResourceId::Name(name);
    // The group is given the first id this icon's images will take, and the loop below hands out
    // that id and the ones after it in the images' order.
    group.data = GroupIconData(images, static_cast<uint16_t>(nextId));
    resources.push_back(std::move(group));
    for (IconImage& i : images) {
      Resource r;
      r.type = ResourceId::Number(kResourceIcon);
      r.name = ResourceId::Number(static_cast<uint16_t>(nextId++));
      r.data = std::move(i.data);
      resources.push_back(std::move(r));
    }
  }
  return WriteResourceLibrary(resources, machine, image);
}

ToolStatus ReadLangLibrary(const std::vector<uint8_t>& image, LangLibraryContents* contents) {
  *contents = LangLibraryContents();
  std::vector<Resource> resources;
  ToolStatus st = ReadResourceLibrary(image, &resources, &contents->machine);
  if (!st.ok) return st;
  std::vector<std::pair<uint16_t, std::u16string>> strings;
  st = ReadStringTable(resources, &strings);
  if (!st.ok) return st;
  std::map<uint16_t, std::string> byId;
  for (const auto& s : strings) byId[s.first] = Text1250From16(s.second);
  if (byId.count(1)) contents->languageCount = byId[1];
  if (byId.count(2)) contents->entryCount = byId[2];
  if (!byId.empty()) {
    // Ids missing between 3 and the highest one present become empty strings, so entries[k] stays
    // string k + 3. id is 32-bit, so the loop also ends when the last id is 0xFFFF.
    uint16_t last = byId.rbegin()->first;
    for (uint32_t id = 3; id <= last; ++id) contents->entries.push_back(byId.count(id) ? byId[id] : std::string());
  }
  // The ids of the icon image resources that are present, used to mark groups naming an image the
  // library lacks.
  std::map<uint16_t, bool> images;
  for (const Resource& r : resources)
    if (!r.type.IsName() && r.type.number == kResourceIcon && !r.name.IsName()) images[r.name.number] = true;
  for (const Resource& r : resources) {
    if (r.type.IsName() || r.type.number != kResourceGroupIcon) continue;
    LangLibraryIcon icon;
    // A group with a numeric name is shown as "#N".
    icon.name = r.name.IsName() ? Text1250From16(r.name.name) : "#" + std::to_string(r.name.number);
    st = ParseGroupIcon(r.data, &icon.rows);
    if (!st.ok) return ToolStatus::Error("icon " + parvane::Cp1250ToUtf8(icon.name) + ": " + st.message);
    for (const GroupIconRow& row : icon.rows) icon.complete = icon.complete && images.count(row.id) != 0;
    contents->icons.push_back(std::move(icon));
  }
  return ToolStatus::Ok();
}

ToolStatus MakeLangLibraryFile(const std::string& tablePath, const std::vector<LangIconArgument>& icons,
                               PeMachine machine, const std::string& outPath) {
  LangTable table;
  // A table that fails to load or parse stops the build before any icon file is read.
  ToolStatus st = LoadLangTable(tablePath, table);
  if (!st.ok) return st;
  std::vector<LangIconSource> sources;
  for (const LangIconArgument& icon : icons) {
    LangIconSource s;
    s.language = icon.language;
    s.origin = icon.path;
    // All icon files are read before the build starts. The path stays on as the origin in
    // BuildLangLibrary's messages.
    parvane::SfxStatus read = parvane::ReadWholeFile(icon.path, &s.iconFile);
    if (!read.ok()) return ToolStatus::Error(read.error);
    sources.push_back(std::move(s));
  }
  std::vector<uint8_t> image;
  st = BuildLangLibrary(table, sources, machine, &image);
  if (!st.ok) return st;
  parvane::SfxStatus written = parvane::WriteFileAtomic(outPath, image);
  if (!written.ok()) return ToolStatus::Error(written.error);
  return ToolStatus::Ok();
}

}  // namespace parvane
