// The message table. Texts are Slovak and exact; the source is UTF-8 and the compiler
// stores them as Windows-1250 bytes (-fexec-charset=CP1250).
#include "extractor/core/Messages.h"

namespace sfx {
namespace {

// Each text carries its number rather than taking it from its position, because 56 is absent: from
// 57 on, a position would be one lower than the number.
struct Entry {
  // The key MessageText matches; the values of the Msg enum name the same numbers.
  int number;
  // Points at a string literal, so the pointer MessageText hands out stays valid for the whole
  // run.
  const char* text;
};

// Numbers ascend and each appears once; 6 and 7 share one text. Entries 22, 41 and 57 are printf
// formats, so the caller's arguments must match them: 22 takes three %s strings, 41 a %d and then
// a %s, and 57 one %d. Numbers are formatted elsewhere (41's size and 22's byte counts are %s).
const Entry kTable[] = {
    {0, "Self-Extracting ZIP Archive"},
    {1, "Chyba"},
    {2, "Otázka"},
    {3, "Nie je možné otvoriť archívny súbor: "},
    {4, "Nie je možné zistiť veľkosť archívu: "},
    {5, "Bola dosiahnutá maximálna veľkosť archívu"},
    {6, "Nie je možné namapovať archív do pamäti: "},
    {7, "Nie je možné namapovať archív do pamäti: "},
    {8, "Nebola nájdená EXE signatura."},
    {9, "Nebola nájdená PE signatura."},
    {10, "Chyba v dátach - nekompletný súbor."},
    {11, "Nebola nájdená signatura self-extractoru."},
    {12, "Nie je možné získať cestu adresára pre dočasné sůbory: "},
    {13, "Nie je možné získať meno dočasného sůboru: "},
    {14, "Nie je možné zmazať dočasný súbor: "},
    {15, "Nie je možné vytvoriť dočasný adresár: "},
    {16, "Nie je možné získať atribúty súboru: "},
    {17, "Nie je možné získať pracovný adresár: "},
    {18, "Chyba v skomprimovaných dátach."},
    {19, "Meno súboru je príliš dlhé."},
    {20, "Chyba, málo pamäti: "},
    {21, "Nie je možné získať veľkosť voľného miesta na disku: "},
    {22, "Zdá sa, že na cieľovom disku nie je dostatok miesta.\nPrajete si pokračovať?\n\n"
         "Požadované miesto: %s bytov.\nVoľné miesto: %s bytov.\n%s"},
    {23, "Nie je možné vytvoriť nové vlákno: "},
    {24, "Nie je možné vybaliť súbor. Súbor je skomprimovaný nepodporovanou metódou."},
    {25, "Chyba CRC."},
    {26, "Nie je možné pracovať so súborom: "},
    {27, "Nie je možné zapísať do súboru: "},
    {28, "Prajete si prerušiť vybaľovanie súborov?"},
    {29, "Nie je možné vytvoriť dialógové okno: "},
    {30, "Nie je možné vytvoriť alebo otvoriť súbor: "},
    {31, "Zlyhalo čakanie na proces: "},
    {32, "\nStlačte OK, až bude možné bezpečne zmazať dočasné súbory."},
    {33, "Zlyhalo čakanie na vlákno: "},
    {34, "Nie je možné vytvoriť nový adresár: "},
    {35, "Nie je možné vytvoriť nový adresár: Názov je už použitý pre súbor."},
    {36, "Nie je možné vytvoriť súbor: Názov je už použitý pre adresár."},
    {37, "Cieľový adresár neexistuje, prajete si ho vytvoriť?"},
    {38, "Prajete si prepísať súbor s atribútom LEN PRE ČÍTANIE, SYSTÉMOVÝ alebo SKRYTÝ?"},
    {39, "Skončiť"},
    {40, "Rozbaľovanie nebolo úspešne dokončené."},
    {41, "Rozbaľovanie bolo úspešne dokončené.\n\nPočet vybalených sůborů: %d\nCelková veľkosť: %s B"},
    {42, "Vyberte adresár."},
    {43, "Vyberte adresár pre rozbalenie súborov."},
    {44, "Potvrďte prepísanie súboru"},
    {45, "&Zložka pre uloženie dočasných súborov:"},
    {46, "&Zložka pre rozbalenie súborov:"},
    {47, "Nie je možné spustiť príkaz: meno súboru je príliš dlhé."},
    {48, "Nie je možné spustiť príkaz: "},
    {49, "\nPoznámka: Selfextractor môžete spustiť s parametrom '-s', ktorý umožní výber zložky "
         "pre rozbalenie súborov"},
    {50, "Zadané meno disku alebo sieťového zdieľania je chybné."},
    {51, "&O programe>>"},
    {52, "<<&O programe"},
    {53, "Nie je možné vytvoriť dočasný súbor: "},
    {54, "Nie je možné získať meno modulu: "},
    {55, "Nie je možné spustiť nový proces: "},
    {57, "Vložte prosím disketu číslo %d.\na stlačte OK."},
    {58, "Nie je možné zistiť adresár windows: "},
    {59, "Poznámka: Selfextractor môžete spustiť s parametrom '-t', ktorý umožní výber zložky "
         "pre uloženie dočasných súborov."},
    {60, "Parametre pre spustenie z príkazového riadku:\n\n"
         "-s\t\tBezpečný mód. Zobrazí hlavné dialógové okno\n"
         "\t\ta umožní zmenu zložky pre rozbalenie archívu.\n"
         "-t [path]\t\tUloží dočasné súbory do zadanej zložky.\n"
         "-a [archive]\tRozbalí zadaný archív.\n"
         "-l [archive]\tRovnaké ako -a, ale predpokladá, že zadaný archív\n"
         "\t\tje posledný súbor archívu\n\n"
         "Poznámka: Dlhé názvy súborov musia byť uzavreté v úvodzovkách."},
    {61, "Nie je možné čítať z archívneho súboru."},
    {62, "Súbor je zaheslovaný"},
};

}  // namespace

// Scans the table from the start, so the first entry with the number wins. A number it lacks (56,
// a negative one, anything above 62) gives "" and never null, so the result can always be printed
// or appended to.
const char* MessageText(int number) {
  for (const Entry& e : kTable)
    if (e.number == number) return e.text;
  // An empty literal, not null, for an unknown number.
  return "";
}

}  // namespace sfx
