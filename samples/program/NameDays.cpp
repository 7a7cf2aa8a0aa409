// The Czech name-day calendar, one entry a day of a leap year. A holiday without a name
// has empty Names; days that no month has stay empty.
#include "samples/program/Calendar.h"

namespace svatky {

namespace {

// Indexed [month - 1][day - 1] with 31 slots in every month; the slots past a month's length (30
// and 31 February, 31 April, June, September and November) hold two empty strings, and 29 February
// has its own entry, Horymír. Names sharing a day are joined with " a ", the separator FindNameDay
// splits on, so "Rút a Matylda" is found under "Rút" and under "Matylda". A day has names, a
// holiday, or both: 1 January has only a holiday, so TodayLine gives "Dnes je Nový rok.", while 24
// December gives "Dnes má svátek Adam a Eva (Štědrý den)."
const TNameDay kCalendar[12][31] = {
    // leden
    {{"", "Nový rok"}, {"Karina", ""}, {"Radmila", ""}, {"Diana", ""}, {"Dalimil", ""},
     {"", "Tři králové"}, {"Vilma", ""}, {"Čestmír", ""}, {"Vladan", ""}, {"Břetislav", ""},
     {"Bohdana", ""}, {"Pravoslav", ""}, {"Edita", ""}, {"Radovan", ""}, {"Alice", ""},
     {"Ctirad", ""}, {"Drahoslav", ""}, {"Vladislav", ""}, {"Doubravka", ""}, {"Ilona", ""},
     {"Běla", ""}, {"Slavomír", ""}, {"Zdeněk", ""}, {"Milena", ""}, {"Miloš", ""},
     {"Zora", ""}, {"Ingrid", ""}, {"Otýlie", ""}, {"Zdislava", ""}, {"Robin", ""},
     {"Marika", ""}},
    // únor
    {{"Hynek", ""}, {"Nela", ""}, {"Blažej", ""}, {"Jarmila", ""}, {"Dobromila", ""},
     {"Vanda", ""}, {"Veronika", ""}, {"Milada", ""}, {"Apolena", ""}, {"Mojmír", ""},
     {"Božena", ""}, {"Slavěna", ""}, {"Věnceslav", ""}, {"Valentýn", ""}, {"Jiřina", ""},
     {"Ljuba", ""}, {"Miloslava", ""}, {"Gizela", ""}, {"Patrik", ""}, {"Oldřich", ""},
     {"Lenka", ""}, {"Petr", ""}, {"Svatopluk", ""}, {"Matěj", ""}, {"Liliana", ""},
     {"Dorota", ""}, {"Alexandr", ""}, {"Lumír", ""}, {"Horymír", ""}, {"", ""}, {"", ""}},
    // březen
    {{"Bedřich", ""}, {"Anežka", ""}, {"Kamil", ""}, {"Stela", ""}, {"Kazimír", ""},
     {"Miroslav", ""}, {"Tomáš", ""}, {"Gabriela", ""}, {"Františka", ""}, {"Viktorie", ""},
     {"Anděla", ""}, {"Řehoř", ""}, {"Růžena", ""}, {"Rút a Matylda", ""}, {"Ida", ""},
     {"Elena a Herbert", ""}, {"Vlastimil", ""}, {"Eduard", ""}, {"Josef", ""},
     {"Světlana", ""}, {"Radek", ""}, {"Leona", ""}, {"Ivona", ""}, {"Gabriel", ""},
     {"Marián", ""}, {"Emanuel", ""}, {"Dita", ""}, {"Soňa", ""}, {"Taťána", ""},
     {"Arnošt", ""}, {"Kvido", ""}},
    // duben
    {{"Hugo", ""}, {"Erika", ""}, {"Richard", ""}, {"Ivana", ""}, {"Miroslava", ""},
     {"Vendula", ""}, {"Heřman a Hermína", ""}, {"Ema", ""}, {"Dušan", ""}, {"Darja", ""},
     {"Izabela", ""}, {"Julius", ""}, {"Aleš", ""}, {"Vincenc", ""}, {"Anastázie", ""},
     {"Irena", ""}, {"Rudolf", ""}, {"Valérie", ""}, {"Rostislav", ""}, {"Marcela", ""},
     {"Alexandra", ""}, {"Evženie", ""}, {"Vojtěch", ""}, {"Jiří", ""}, {"Marek", ""},
     {"Oto", ""}, {"Jaroslav", ""}, {"Vlastislav", ""}, {"Robert", ""}, {"Blahoslav", ""},
     {"", ""}},
    // květen
    {{"", "Svátek práce"}, {"Zikmund", ""}, {"Alexej", ""}, {"Květoslav", ""},
     {"Klaudie", ""}, {"Radoslav", ""}, {"Stanislav", ""}, {"", "Den vítězství"},
     {"Ctibor", ""}, {"Blažena", ""}, {"Svatava", ""}, {"Pankrác", ""}, {"Servác", ""},
     {"Bonifác", ""}, {"Žofie", ""}, {"Přemysl", ""}, {"Aneta", ""}, {"Nataša", ""},
     {"Ivo", ""}, {"Zbyšek", ""}, {"Monika", ""}, {"Emil", ""}, {"Vladimír", ""},
     {"Jana", ""}, {"Viola", ""}, {"Filip", ""}, {"Valdemar", ""}, {"Vilém", ""},
     {"Maxmilián", ""}, {"Ferdinand", ""}, {"Kamila", ""}},
    // červen
    {{"Laura", ""}, {"Jarmil", ""}, {"Tamara", ""}, {"Dalibor", ""}, {"Dobroslav", ""},
     {"Norbert", ""}, {"Iveta a Slavoj", ""}, {"Medard", ""}, {"Stanislava", ""},
     {"Gita", ""}, {"Bruno", ""}, {"Antonie", ""}, {"Antonín", ""}, {"Roland", ""},
     {"Vít", ""}, {"Zbyněk", ""}, {"Adolf", ""}, {"Milan", ""}, {"Leoš", ""}, {"Květa", ""},
     {"Alois", ""}, {"Pavla", ""}, {"Zdeňka", ""}, {"Jan", ""}, {"Ivan", ""},
     {"Adriana", ""}, {"Ladislav", ""}, {"Lubomír", ""}, {"Petr a Pavel", ""},
     {"Šárka", ""}, {"", ""}},
    // červenec
    {{"Jaroslava", ""}, {"Patricie", ""}, {"Radomír", ""}, {"Prokop", ""},
     {"Cyril a Metoděj", "Den slovanských věrozvěstů"}, {"", "Den upálení mistra Jana Husa"},
     {"Bohuslava", ""}, {"Nora", ""}, {"Drahoslava", ""}, {"Libuše a Amálie", ""},
     {"Olga", ""}, {"Bořek", ""}, {"Markéta", ""}, {"Karolína", ""}, {"Jindřich", ""},
     {"Luboš", ""}, {"Martina", ""}, {"Drahomíra", ""}, {"Čeněk", ""}, {"Ilja", ""},
     {"Vítězslav", ""}, {"Magdaléna", ""}, {"Libor", ""}, {"Kristýna", ""}, {"Jakub", ""},
     {"Anna", ""}, {"Věroslav", ""}, {"Viktor", ""}, {"Marta", ""}, {"Bořivoj", ""},
     {"Ignác", ""}},
    // srpen
    {{"Oskar", ""}, {"Gustav", ""}, {"Miluše", ""}, {"Dominik", ""}, {"Kristián", ""},
     {"Oldřiška", ""}, {"Lada", ""}, {"Soběslav", ""}, {"Roman", ""}, {"Vavřinec", ""},
     {"Zuzana", ""}, {"Klára", ""}, {"Alena", ""}, {"Alan", ""}, {"Hana", ""},
     {"Jáchym", ""}, {"Petra", ""}, {"Helena", ""}, {"Ludvík", ""}, {"Bernard", ""},
     {"Johana", ""}, {"Bohuslav", ""}, {"Sandra", ""}, {"Bartoloměj", ""}, {"Radim", ""},
     {"Luděk", ""}, {"Otakar", ""}, {"Augustýn", ""}, {"Evelína", ""}, {"Vladěna", ""},
     {"Pavlína", ""}},
    // září
    {{"Linda a Samuel", ""}, {"Adéla", ""}, {"Bronislav", ""}, {"Jindřiška", ""},
     {"Boris", ""}, {"Boleslav", ""}, {"Regína", ""}, {"Mariana", ""}, {"Daniela", ""},
     {"Irma", ""}, {"Denisa", ""}, {"Marie", ""}, {"Lubor", ""}, {"Radka", ""},
     {"Jolana", ""}, {"Ludmila", ""}, {"Naděžda", ""}, {"Kryštof", ""}, {"Zita", ""},
     {"Oleg", ""}, {"Matouš", ""}, {"Darina", ""}, {"Berta", ""}, {"Jaromír", ""},
     {"Zlata", ""}, {"Andrea", ""}, {"Jonáš", ""}, {"Václav", "Den české státnosti"},
     {"Michal", ""}, {"Jeroným", ""}, {"", ""}},
    // říjen
    {{"Igor", ""}, {"Olívie a Oliver", ""}, {"Bohumil", ""}, {"František", ""},
     {"Eliška", ""}, {"Hanuš", ""}, {"Justýna", ""}, {"Věra", ""}, {"Štefan a Sára", ""},
     {"Marina", ""}, {"Andrej", ""}, {"Marcel", ""}, {"Renáta", ""}, {"Agáta", ""},
     {"Tereza", ""}, {"Havel", ""}, {"Hedvika", ""}, {"Lukáš", ""}, {"Michaela", ""},
     {"Vendelín", ""}, {"Brigita", ""}, {"Sabina", ""}, {"Teodor", ""}, {"Nina", ""},
     {"Beáta", ""}, {"Erik", ""}, {"Šarlota a Zoe", ""},
     {"", "Den vzniku samostatného československého státu"}, {"Silvie", ""},
     {"Tadeáš", ""}, {"Štěpánka", ""}},
    // listopad
    {{"Felix", ""}, {"", "Památka zesnulých"}, {"Hubert", ""}, {"Karel", ""},
     {"Miriam", ""}, {"Liběna", ""}, {"Saskie", ""}, {"Bohumír", ""}, {"Bohdan", ""},
     {"Evžen", ""}, {"Martin", ""}, {"Benedikt", ""}, {"Tibor", ""}, {"Sáva", ""},
     {"Leopold", ""}, {"Otmar", ""}, {"Mahulena", "Den boje za svobodu a demokracii"},
     {"Romana", ""}, {"Alžběta", ""}, {"Nikola", ""}, {"Albert", ""}, {"Cecílie", ""},
     {"Klement", ""}, {"Emílie", ""}, {"Kateřina", ""}, {"Artur", ""}, {"Xenie", ""},
     {"René", ""}, {"Zina", ""}, {"Ondřej", ""}, {"", ""}},
    // prosinec
    {{"Iva", ""}, {"Blanka", ""}, {"Svatoslav", ""}, {"Barbora", ""}, {"Jitka", ""},
     {"Mikuláš", ""}, {"Ambrož a Benjamín", ""}, {"Květoslava", ""}, {"Vratislav", ""},
     {"Julie", ""}, {"Dana", ""}, {"Simona", ""}, {"Lucie", ""}, {"Lýdie", ""},
     {"Radana a Radan", ""}, {"Albína", ""}, {"Daniel", ""}, {"Miloslav", ""},
     {"Ester", ""}, {"Dagmar", ""}, {"Natálie", ""}, {"Šimon", ""}, {"Vlasta", ""},
     {"Adam a Eva", "Štědrý den"}, {"", "Boží hod vánoční"}, {"Štěpán", ""}, {"Žaneta", ""},
     {"Bohumila", ""}, {"Judita", ""}, {"David", ""}, {"Silvestr", ""}},
};

// Returned for a month or day outside the table's ranges. It is a named object of static storage,
// so the reference NameDayOf hands out stays valid for the whole run. Both fields are empty, so
// DayLine would print only its is_prefix and a dot, and the week list would show only the date.
const TNameDay kNoDay = {"", ""};

}  // namespace

// Checks only the 1..12 and 1..31 ranges, not the month's length, so (4, 31) gets the table's
// empty padding slot rather than kNoDay; callers see the same empty strings either way.
// NameDayOf(2, 29) returns Horymír for every year: whether that day exists is decided by callers
// such as DaysUntil and IsValidDate. The returned pointers point to string literals, which live
// for the whole program, so a caller may keep them or copy Names into a std::string as FindNameDay
// does.
const TNameDay& NameDayOf(int month, int day) {
  // Without this check a bad month or day would index outside kCalendar; FindNameDay loops over
  // exactly 1..12 and 1..31 and so never gets kNoDay.
  if (month < 1 || month > 12 || day < 1 || day > 31) return kNoDay;
  // The subtraction turns the 1-based month and day into 0-based indexes: 24 December reads
  // kCalendar[11][23].
  return kCalendar[month - 1][day - 1];
}

}  // namespace svatky
