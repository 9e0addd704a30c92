#include "country_list.h"
#include "fuzz_support.h"

// The list never grows past its limit, and every country it lists is found by its name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzFolder folder;
    const CountryList list
        = CountryList::load(folder.write(QStringLiteral("countries.txt"), FuzzBytes(data, size)));
    FUZZ_CHECK(list.countries().size() <= CountryList::maxCountries);
    for (const CountryList::Country &country : list.countries()) {
        FUZZ_CHECK(!country.name.contains(QLatin1Char('\r')) && !country.name.contains(QLatin1Char('\n')));
        if (!country.name.isEmpty())
            FUZZ_CHECK(!list.prefixOf(country.name).isNull());
    }
    return 0;
}
