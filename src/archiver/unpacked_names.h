// The names that unpacked files get: the entry's name as the list shows it,
// in the locale's code page, whatever form the archiver wrote it in.
#pragma once

#include <string>

class ArcManager;

class UnpackedNames {
public:
    // `manager` knows each entry's naming and the archiver's form of it.
    explicit UnpackedNames(const ArcManager& manager) : manager(manager) {}

    // The place below the destination where the entry's file lands, from
    // `target`, where the archiver's form of the name would land it: the
    // name shown in the locale's code page, or the stored bytes where the
    // locale cannot write it (`kept_stored` then).
    std::string target_in_locale(const std::string& target, const std::string& name, bool& kept_stored) const;

private:
    const ArcManager& manager;
};
