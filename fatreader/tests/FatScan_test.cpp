/*
 * Checks how folder entries on a card become the node list in the context. The first two tests
 * build entries as raw 32-byte records, put them in the root of a small volume, open it and
 * compare the names with the expected list; the second also compares the printed trace, as some
 * damage stops the scan and other damage costs just the long name. The last test calls the list
 * and name functions directly, without a volume.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FatCard.h"
#include "QZXFat.h"

using namespace fattest;

namespace {

void Append(std::vector<Bytes>& to, const std::vector<Bytes>& entries) { to.insert(to.end(), entries.begin(), entries.end()); }

// Adds whole units and then cuts: ten characters asked to fill 26 grow to 30 first. The unit must
// not be empty, or the loop would not end.
std::u16string Repeat(const std::u16string& unit, size_t length) {
    std::u16string s;
    while (s.size() < length) s += unit;
    s.resize(length);
    return s;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace

TEST(FatScan, ListsEntriesWithTheirLongOrShortNamesInCardOrder) {
    const std::u16string name26 = Repeat(u"0123456789abc", 26);
    const std::u16string name255 = Repeat(u"20240102_030405_INF_F_", 251) + u".avi";
    std::vector<Bytes> root;
    root.push_back(ShortEntry("MINICARD   ", 0x08));  // volume label
    Append(root, Named(u"a.txt", "A       TXT", 0x20, 0x00010002, 77));
    // A long-name entry holds 13 characters, so this name fills one exactly and has no room for an
    // end mark; fourteen characters need a second entry.
    const std::vector<Bytes> thirteen = LongEntries(u"thirteen_char", "THIRTE~1   ");
    ASSERT_EQ(thirteen.size(), 1u);
    Append(root, Named(u"thirteen_char", "THIRTE~1   ", 0x20));
    Append(root, Named(u"fourteen_chars", "FOURTE~1   ", 0x20));
    Append(root, Named(name26, "012345~1   ", 0x20));
    Append(root, Named(name255, "202401~1AVI", 0x20, 0, 123456));
    // Each UTF-16 character gives its low byte and a non-zero high byte.
    Append(root, Named(u"caf\u00e9.avi", "CAF~1   AVI", 0x20));
    // U+B098 has the low byte 98 and the high byte B0, so it is listed as "\x98\xB0"; the high
    // byte of U+00E9 is zero and is dropped.
    Append(root, Named(u"\ub098.avi", "~1      AVI", 0x20));
    root.push_back(ShortEntry("README  TXT", 0x20));
    root.push_back(ShortEntry("NOEXT      ", 0x20));
    // Listed as "FOLDER/": the extension of a folder's short name is left out.
    root.push_back(ShortEntry("FOLDER  EXT", 0x10, 60));
    root.push_back(ShortEntry("HIDDEN  BIN", 0x02));  // neither folder nor archive
    root.push_back(ShortEntry("SYSARC  BIN", 0x24));
    root.push_back(ShortEntry("\xE5ONE    TXT", 0x20));
    std::vector<Bytes> gone = Named(u"deleted long.txt", "DELETE~1TXT", 0x20);
    // Marks just the short entry, which comes last, as deleted. Its long-name parts stay intact in
    // front of it and must not become the name of AFTER.TXT.
    gone.back()[0] = 0xE5;
    Append(root, gone);
    root.push_back(ShortEntry("AFTER   TXT", 0x20));
    // A cluster holds 16 entries. The 255-character name takes 20 parts and a short entry, the
    // 12th to the 32nd entry of the root, and so crosses the first cluster edge.
    ASSERT_GT(root.size(), 32u);  // the root spans three clusters; long names cross them

    MiniVolume v;
    v.Root(root);
    Bytes folder;
    // The "." entry points back to cluster 60, so a scan that entered it would never finish; both
    // are listed but not followed.
    for (const Bytes& e : {ShortEntry(".          ", 0x10, 60), ShortEntry("..         ", 0x10, 0)}) {
        folder.insert(folder.end(), e.begin(), e.end());
    }
    v.Data({60}, folder);
    OpenCard c(ImageFile("mini.img", v.Build()));
    ASSERT_NE(c.ctx, nullptr) << c.trace;

    const std::vector<std::string> want = {"a.txt",       "thirteen_char", "fourteen_chars", Narrow(name26),
                                           Narrow(name255), "caf\xE9.avi",   "\x98\xB0.avi",  "README.TXT",
                                           "NOEXT",       "FOLDER/",       "SYSARC.BIN",    "AFTER.TXT"};
    EXPECT_EQ(Names(c.ctx->root), want);
    EXPECT_EQ(Narrow(name255).size(), 255u);
    const QZXFAT_NODE* a = NodeNamed(c.ctx->root, "a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->first_cluster, 0x00010002u);
    EXPECT_EQ(a->size, 77u);
    EXPECT_EQ(a->attr, 0x20u);
    EXPECT_EQ(NodeNamed(c.ctx->root, Narrow(name255))->size, 123456u);
    const QZXFAT_NODE* f = NodeNamed(c.ctx->root, "FOLDER");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Names(f->sub), (std::vector<std::string>{"./", "../"}));
    // The count includes the two entries inside FOLDER.
    EXPECT_EQ(c.ctx->entry_count, static_cast<int>(want.size()) + 2);
}

TEST(FatScan, BrokenLongNamesFailTheScanOrFallBackToTheShortName) {
    struct Case {
        const char* what;
        std::vector<Bytes> entries;
        std::vector<std::string> names;
        const char* trace;  // a line the scan must print, or ""
    };
    std::vector<Case> cases;
    {
        std::vector<Bytes> e = Named(u"abcdefghijklmnopq", "ABCDEF~1   ", 0x20);
        // Parts are stored last first, so e[0] is part 2 and e[1] part 1. Bytes 30 and 31 hold the
        // 13th character of a part.
        e[1][30] = e[1][31] = 0;  // part 1 ends after 12 characters
        cases.push_back({"a middle part short of 13 characters", e, {}, "get_name_from_lfn failed!![32]"});
    }
    {
        std::vector<Bytes> e = Named(u"abc", "ABC        ", 0x20);
        e[0][1] = e[0][2] = 0;
        cases.push_back({"a last part without characters", e, {}, "get_name_from_lfn failed!![0]"});
    }
    {
        std::vector<Bytes> e = Named(u"a\uac00", "A~1        ", 0x20);
        cases.push_back({"a zero low byte under a high byte", e, {}, "[1]:[3][00][AC]"});
    }
    {
        std::vector<Bytes> e = Named(u"x.avi", "X       AVI", 0x20);
        // 0x40 marks the last part and the low bits give 63, so its text would start at character
        // 62 * 13 = 806.
        e[0][0] = 0x7F;  // sequence 63: its part would lie far past the name
        cases.push_back({"a sequence number past the name buffer", e, {"X.AVI"}, ""});
    }
    {
        // 270 characters need 21 parts, one more than a 255-character name; the name is kept but
        // cut to 255.
        const std::u16string n = Repeat(u"abcdefghij", 270);  // 21 parts
        cases.push_back({"a name of 21 parts", Named(n, "ABCDEF~1   ", 0x20), {Narrow(n).substr(0, 255)}, ""});
    }
    {
        std::vector<Bytes> e = LongEntries(u"orphan_name.avi", "ORPHAN~1AVI");
        // This short name is not the one the parts were made for, so they must not name it.
        e.push_back(ShortEntry("OTHER   AVI", 0x20));
        cases.push_back({"parts whose short entry is lost, before another one", e, {"OTHER.AVI"}, ""});
    }
    cases.push_back({"parts at the end of the folder", LongEntries(u"orphan_name.avi", "ORPHAN~1AVI"), {}, ""});
    {
        std::vector<Bytes> e = Named(Repeat(u"m", 30), "MMMMMM~1   ", 0x20);
        // Stored as part 3, 2, 1 and the short entry, so index 1 is part 2.
        e.erase(e.begin() + 1);  // part 2 of 3
        cases.push_back({"a lost middle part", e, {"MMMMMM~1"}, ""});
    }
    {
        std::vector<Bytes> e = Named(Repeat(u"n", 20), "NNNNNN~1   ", 0x20);
        e.erase(e.begin());  // the last part, met first
        cases.push_back({"a first part without the last", e, {"NNNNNN~1"}, ""});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MiniVolume v;
        v.Root(k.entries);
        OpenCard c(ImageFile("broken.img", v.Build()));
        // A scan that fails still leaves the card open, with an empty root list.
        ASSERT_NE(c.ctx, nullptr) << c.trace;
        EXPECT_EQ(Names(c.ctx->root), k.names);
        EXPECT_NE(c.trace.find(k.trace), std::string::npos) << c.trace;
    }
}

TEST(FatScan, ListsAreAppendedInOrderAndFreedWithTheirSubLists) {
    QZXFAT_NODE* list = nullptr;
    const Bytes a = ShortEntry("A       BIN", 0x20, 0x00030004, 9);
    const Bytes dir = ShortEntry("DIR        ", 0x10, 7);
    const std::string longName(300, 'x');
    ASSERT_EQ(make_filelist(&list, reinterpret_cast<const QZXFAT_DIRENT*>(a.data()), "first"), 0);
    ASSERT_EQ(make_filelist(&list, reinterpret_cast<const QZXFAT_DIRENT*>(dir.data()), longName.c_str()), 0);
    // Both variants must append to the same list, behind the nodes already there.
    ASSERT_EQ(NFF_make_filelist(&list, reinterpret_cast<const QZXFAT_DIRENT*>(a.data()), "third"), 0);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"first", longName.substr(0, 255) + "/", "third"}));
    EXPECT_EQ(list->first_cluster, 0x00030004u);
    EXPECT_EQ(list->size, 9u);
    // The list starts from a null head here too, so a folder's sub-list is built in the same way
    // as the root.
    ASSERT_EQ(make_filelist(&list->next->sub, reinterpret_cast<const QZXFAT_DIRENT*>(a.data()), "inner"), 0);
    EXPECT_EQ(make_filelist(nullptr, reinterpret_cast<const QZXFAT_DIRENT*>(a.data()), "x"), -1);
    EXPECT_EQ(free_filelist(&list), 0);
    EXPECT_EQ(list, nullptr);

    char out[32] = {};
    EXPECT_EQ(get_name_from_de(out, reinterpret_cast<const QZXFAT_DIRENT*>(dir.data())), 3);
    EXPECT_STREQ(out, "DIR");
    EXPECT_EQ(uppercase_to_lowcase('Q'), 'q');
    EXPECT_EQ(uppercase_to_lowcase('q'), 'q');
    // '[' comes right after 'Z' in ASCII and so tests the upper end of the range.
    EXPECT_EQ(uppercase_to_lowcase('['), '[');
}
