/*
 * Makes archives from a list of names and reads a folder tree back as a map, so that a test can
 * compare the two. A file's content follows from its name through bytes_of, which a test can call
 * as well. make_archive writes the bytes of zoo_of for a zoo; for other kinds it stages the files
 * in a folder of their own and runs the archiver once for each name.
 */
#include "support/real_archives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/process.h"

std::string bytes_of(const std::string& name) { return "the bytes of " + name + "\n"; }

Bytes zoo_of(const std::vector<std::string>& names) {
    // An entry is 71 bytes, 38 of fixed fields and 33 for the name, and its data follows. For the
    // name "a" the data is 15 bytes: the entry starts at 42, its data at 113 and the next entry at
    // 128.
    constexpr uint32_t tag = 0xFDC4A7DC, first = 42, entry_size = 71;
    auto crc16 = [](const std::string& data) {
        uint16_t crc = 0;
        for (unsigned char c : data) {
            crc ^= c;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        }
        return crc;
    };
    Bytes zoo;
    // The offset of the first entry is stored with its negation, so the two add up to 0 in 32
    // bits.
    zoo.text("ZOO 2.10 Archive.").u8(0x1A).fill_to(20).u32(tag).u32(first).u32(0u - first).u8(2).u8(0).fill_to(first);
    for (const std::string& name : names) {
        std::string data = bytes_of(name);
        uint32_t at = static_cast<uint32_t>(zoo.size()), size = static_cast<uint32_t>(data.size());
        Bytes entry;
        entry.u32(tag).u8(1).u8(0).u32(at + entry_size + size).u32(at + entry_size);
        entry.u16(dos_date(2020, 1, 2)).u16(dos_time(3, 4)).u16(crc16(data)).u32(size).u32(size);
        entry.u8(1).u8(0).u8(0).u8(0).u32(0).u16(0).text(name).fill_to(entry_size).text(data);
        zoo.add(entry);
    }
    return zoo.add(Bytes().u32(tag).u8(1).fill_to(56));
}

std::string make_archive(const std::string& ext, const TempDir& dir, const std::vector<std::string>& names) {
    std::string archive = dir.file("test." + ext);
    if (ext == "zoo") {
        Bytes zoo = zoo_of(names);
        dir.write("test.zoo", std::string(zoo.begin(), zoo.end()));
        return archive;
    }
    TempDir staging;
    for (const std::string& name : names) {
        // Makes each parent in turn, for a/b/c first a and then a/b. For a folder that exists
        // mkdir just fails, and that is ignored.
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            mkdir(staging.file(name.substr(0, slash)).c_str(), 0755);
        staging.write(name, bytes_of(name));
    }
    // One name a run: arj and arc would read a name as a pattern of the
    // folder's other files.
    for (const std::string& name : names) {
        // The archive path is absolute, as TempDir::path is canonical, so it holds although the
        // run starts in the staging folder. An extension not named here goes to arc.
        std::vector<std::string> argv = ext == "zip"   ? std::vector<std::string>{"zip", "-q", archive, "--", name}
                                        : ext == "lzh" ? std::vector<std::string>{"jlha", "aq", archive, name}
                                        : ext == "arj" ? std::vector<std::string>{"arj", "a", "-y", archive, "--", name}
                                        : ext == "7z"  ? std::vector<std::string>{"7zz", "a", "-bso0", "-bsp0", "-spd", archive, "--", name}
                                        : ext == "tar" ? std::vector<std::string>{"tar", "-r", "-f", archive, "--", name}
                                                       : std::vector<std::string>{"arc", "a", archive, name};
        argv[0] = "/usr/bin/" + argv[0];
        ProcessResult r = run_process(argv, staging.path);
        EXPECT_EQ(r.status, 0) << ext << " " << name << r.out << r.err;
    }
    return archive;
}

std::map<std::string, std::string> files_in(const TempDir& dir) {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
        std::string rel = folders.back();
        folders.pop_back();
        DIR* d = opendir((dir.path + "/" + rel).c_str());
        for (dirent* e; d && (e = readdir(d));) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string path = rel.empty() ? name : rel + "/" + name;
            struct stat st {};
            // lstat describes a link itself, so a link to a folder is neither entered nor read,
            // and a loop of links cannot trap the walk.
            lstat(dir.file(path).c_str(), &st);
            if (S_ISDIR(st.st_mode)) folders.push_back(path);
            files[path] = S_ISLNK(st.st_mode) ? "(link)" : S_ISDIR(st.st_mode) ? "(folder)" : read_whole_file(dir.file(path));
        }
        if (d) closedir(d);
    }
    return files;
}
