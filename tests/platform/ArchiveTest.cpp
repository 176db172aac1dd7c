/*
 * Tests the binary archive: the bytes of each primitive, count and text form, the reading of
 * UTF-16 text and of old dates, and the object records. An object is written either as a class
 * record followed by its fields or as a back-reference, with classes and objects sharing one
 * running index; loading builds objects through a class registry, and the archive owns them until
 * they are claimed. Node and Leaf are the sample classes, and the helpers build archives in memory
 * and report the cause of any ArchiveError. Later tests cover large indices, malformed and damaged
 * input, value runs and input arriving from another thread.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/ArrivingBytes.h"

using tw::Archive;
using tw::ArchiveError;
using tw::ArchiveObject;
using tw::DateTime;

namespace {

using Bytes = std::vector<uint8_t>;

// An object with a link to any other object; it notes the schema it saw while loading.
class Node : public ArchiveObject {
public:
    Node() = default;
    Node(int v, std::string t, const ArchiveObject* l = nullptr) : value(v), text(std::move(t)), link(l) {}
    const char* ClassName() const override { return "Node"; }
    // Storing and loading go through the fields in the same order; while loading, the schema is
    // read before and after the nested link to show whether a nested record leaves its own schema
    // behind.
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteInt32(value);
            ar.WriteText(text);
            ar.WriteObject(link);
        } else {
            schemaAtStart = ar.GetObjectSchema();
            value = ar.ReadInt32();
            text = ar.ReadText();
            // An empty class name lets the link be an object of any class.
            link = ar.ReadObject("");
            schemaAtEnd = ar.GetObjectSchema();
        }
    }
    int value = 0;
    std::string text;
    // Not owned: before storing it points at an object kept elsewhere, and after loading at an
    // object the archive owns until it is claimed.
    const ArchiveObject* link = nullptr;
    int schemaAtStart = -1;
    int schemaAtEnd = -1;
};

// A small record kept by value in lists.
class Leaf : public ArchiveObject {
public:
    Leaf() = default;
    explicit Leaf(double v) : value(v) {}
    const char* ClassName() const override { return "Leaf"; }
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteDouble(value);
        } else {
            schema = ar.GetObjectSchema();
            value = ar.ReadDouble();
        }
    }
    double value = 0;
    int schema = -1;
};

// Built once, on first use, and shared by every archive in this file; each registered name must
// match what the class's ClassName returns.
const tw::ClassRegistry& Classes() {
    static const tw::ClassRegistry registry = [] {
        tw::ClassRegistry r;
        r.Register("Node", [] { return std::make_unique<Node>(); });
        r.Register("Leaf", [] { return std::make_unique<Leaf>(); });
        return r;
    }();
    return registry;
}

// Gives back the bytes the callback stored through a storing archive.
Bytes Store(const std::function<void(Archive&)>& write) {
    Bytes out;
    Archive ar = Archive::ForStoring(out, Classes());
    write(ar);
    return out;
}

// A list is a count followed by each object, written as a new record or as a reference to an
// earlier one.
Bytes StoreList(const std::vector<const ArchiveObject*>& list) {
    return Store([&](Archive& ar) {
        ar.WriteCount(list.size());
        for (const ArchiveObject* o : list) ar.WriteObject(o);
    });
}

// Reads a count and then that many objects, each of which must be a Node; the pointers remain
// owned by the archive unless claimed.
std::vector<Node*> LoadNodes(Archive& ar) {
    std::vector<Node*> list(ar.ReadCount());
    for (Node*& n : list) n = ar.ReadObjectAs<Node>("Node");
    return list;
}

// Leaves are read into values that already exist, so the archive creates no object for them and
// nothing may refer back to them.
std::vector<Leaf> LoadLeaves(Archive& ar) {
    std::vector<Leaf> list(ar.ReadCount());
    for (Leaf& l : list) ar.ReadValueObject("Leaf", l);
    return list;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

Bytes Str(std::string_view s) { return Bytes(s.begin(), s.end()); }

// New class record of this program: FF FF, schema 22, name length, name.
Bytes NewClass(std::string_view name, uint16_t schema = 22) {
    // The marker FF FF, the schema as two little-endian bytes, the name length as two bytes with
    // the high one zero, then the name.
    return Cat({{0xFF, 0xFF, uint8_t(schema), uint8_t(schema >> 8), uint8_t(name.size()), 0}, Str(name)});
}

// Record of a Node without text and link.
Bytes NodeRecord(uint8_t value) { return {value, 0, 0, 0, 0x00, 0x00, 0x00}; }

// Runs `load` over `bytes`; the cause of the archive error, or -1 when it loads.
int FailureCause(const Bytes& bytes, const std::function<void(Archive&)>& load) {
    // Returns -1 only when the load finishes; exceptions other than ArchiveError leave this
    // function.
    Archive ar = Archive::ForLoading(bytes, Classes());
    try {
        load(ar);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    return -1;
}

}  // namespace

TEST(Archive, PrimitiveBytes) {
    struct Case {
        const char* name;
        std::function<void(Archive&)> write;
        Bytes bytes;
    };
    // Integers are little-endian. A count below FFFF takes two bytes; from FFFF on it is FF FF
    // followed by four bytes, so 70000 = 0x11170 becomes FF FF 70 11 01 00. Text is written in a
    // one-byte code page, and a character with no byte there, the omega, becomes '?'.
    const Case cases[] = {
        {"uint16", [](Archive& a) { a.WriteUInt16(0x1234); }, {0x34, 0x12}},
        {"int32", [](Archive& a) { a.WriteInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int64", [](Archive& a) { a.WriteInt64(0x0102030405060708); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"bool", [](Archive& a) { a.WriteBool(true); a.WriteBool(false); }, {1, 0}},
        {"double", [](Archive& a) { a.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"date-time", [](Archive& a) { a.WriteDateTime(DateTime(2.0, DateTime::null)); },
         {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {"count 0", [](Archive& a) { a.WriteCount(0); }, {0, 0}},
        {"count FFFE", [](Archive& a) { a.WriteCount(0xFFFE); }, {0xFE, 0xFF}},
        {"count FFFF", [](Archive& a) { a.WriteCount(0xFFFF); }, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"count 70000", [](Archive& a) { a.WriteCount(70000); }, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0}},
        {"text", [](Archive& a) { a.WriteText("\u00E4\u20AC\u03A9"); }, {3, 0xE4, 0x80, '?'}},
        {"null object", [](Archive& a) { a.WriteObject(nullptr); }, {0, 0}},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Store(c.write);
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }

    // Reads hand-made bytes (02 as a bool, then -2) and then values written by Store, which must
    // come back exactly.
    const Bytes in = Cat({{0x02, 0xFE, 0xFF, 0xFF, 0xFF},
                          Store([](Archive& a) {
                              a.WriteDateTime(DateTime(-1.25));
                              a.WriteDouble(-0.5);
                              a.WriteInt64(-3);
                          })});
    Archive ar = Archive::ForLoading(in, Classes());
    EXPECT_TRUE(ar.ReadBool());  // any non-zero byte
    EXPECT_EQ(ar.ReadInt32(), -2);
    const DateTime dt = ar.ReadDateTime();
    EXPECT_TRUE(dt.IsValid());
    EXPECT_EQ(dt.GetDays(), -1.25);
    EXPECT_EQ(ar.ReadDouble(), -0.5);
    EXPECT_EQ(ar.ReadInt64(), -3);
    // Nothing is left over, so each read consumed exactly the bytes its write produced.
    EXPECT_EQ(ar.BytesLeft(), 0u);

    // A big count is read when its elements fit in the bytes left, and refused when they cannot.
    const Bytes counted = Cat({Store([](Archive& a) { a.WriteCount(70000); }), Bytes(70000, 0)});
    Archive fits = Archive::ForLoading(counted, Classes());
    // The argument is the bytes each element needs at least: 70000 × 1 fits in the 70000 bytes
    // that follow and 70000 × 2 does not, so the second count is refused before any element is
    // read.
    EXPECT_EQ(fits.ReadCount(1), 70000u);
    Archive tooMany = Archive::ForLoading(counted, Classes());
    EXPECT_THROW(tooMany.ReadCount(2), ArchiveError);
}

TEST(Archive, TextLengthPrefixes) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // A length below 255 takes one byte. From 255 on it is FF followed by two bytes, and once
    // those two would be FFFE or more it is FF FF FF followed by four bytes, as 0xFFFD and 0xFFFE
    // show.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'k');
        const Bytes bytes = Store([&](Archive& a) { a.WriteText(text); });
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.length;
        Archive ar = Archive::ForLoading(bytes, Classes());
        EXPECT_EQ(ar.ReadText(), text) << c.length;
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
}

TEST(Archive, Utf16TextIsReadThroughTheCodePage) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // a, a-umlaut, euro, omega (not in the code page), a surrogate pair (one character).
    const Bytes units = {'a', 0, 0xE4, 0, 0xAC, 0x20, 0xA9, 0x03, 0x3D, 0xD8, 0x00, 0xDE};
    Bytes longUnits;
    for (int i = 0; i < 300; ++i) longUnits.insert(longUnits.end(), {'w', 0});
    // After FF FE FF comes the length in UTF-16 units, in the same one-or-longer form as narrow
    // text; the six units give five characters, as the surrogate pair becomes a single '?' and the
    // omega another.
    const Case cases[] = {
        {Cat({{0xFF, 0xFE, 0xFF, 6}, units}), "a\u00E4\u20AC??"},
        {Cat({{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}, longUnits}), std::string(300, 'w')},
        {{0xFF, 0xFE, 0xFF, 0x00}, ""},
    };
    for (const Case& c : cases) {
        // A one-character text follows each case, so the reader is shown to have stopped exactly
        // where the stated length ends.
        const Bytes in = Cat({c.bytes, {0x01, 'z'}});
        Archive ar = Archive::ForLoading(in, Classes());
        EXPECT_EQ(ar.ReadText(), c.text);
        EXPECT_EQ(ar.ReadText(), "z");  // the text ended where its length said
    }
}

TEST(Archive, OldDates) {
    struct Case {
        Bytes bytes;
        const char* local;  // under the test zone, CET/CEST
    };
    // The four-byte form is a signed count of seconds from 1970 UTC, shown here in the test zone;
    // the twelve-byte forms all begin with the same four bytes.
    const Case cases[] = {
        {{0, 0, 0, 0}, "1970-01-01 01:00:00"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "1970-01-01 00:59:59"},  // sign-extended -1
        {{0, 0, 0, 0x80}, "1901-12-13 21:45:52"},
        {{0x0A, 0, 0, 0x80, 0x00, 0xF1, 0x53, 0x65, 0, 0, 0, 0}, "2023-11-14 23:13:20"},
        {{0x0A, 0, 0, 0x80, 0x00, 0x1E, 0x85, 0x66, 0, 0, 0, 0}, "2024-07-03 11:46:40"},
    };
    for (const Case& c : cases) {
        Archive ar = Archive::ForLoading(c.bytes, Classes());
        const DateTime dt = ar.ReadOldDate();
        EXPECT_EQ(dt.Format("%Y-%m-%d %H:%M:%S"), c.local);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }

    // A value far beyond any date reads as an invalid DateTime instead of failing the archive.
    const Bytes huge = {0x0A, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    Archive ar = Archive::ForLoading(huge, Classes());
    EXPECT_EQ(ar.ReadOldDate().GetStatus(), DateTime::invalid);

    const DateTime summer(2024, 7, 3, 11, 46, 40);
    const Bytes written = Store([&](Archive& a) { a.WriteOldDate(summer); });
    // Writing an old date always uses the twelve-byte form.
    EXPECT_EQ(written, Bytes({0x0A, 0, 0, 0x80, 0x00, 0x1E, 0x85, 0x66, 0, 0, 0, 0}));
}

TEST(Archive, ListBytesAndClassHeaders) {
    EXPECT_EQ(StoreList({}), Bytes({0x00, 0x00}));

    Node a(7, "x");
    Node b(8, "");
    Leaf c(1.0);
    // b is written twice, so its second appearance is a back-reference.
    const Bytes bytes = StoreList({&a, &b, &c, &b});
    // Class Node takes index 1, a 2, b 3 (its class already written: 0x8001), class Leaf 4, c 5.
    const Bytes expected = Cat({{0x04, 0x00},
                                NewClass("Node"),
                                {7, 0, 0, 0, 0x01, 'x', 0x00, 0x00},
                                {0x01, 0x80},
                                NodeRecord(8),
                                NewClass("Leaf"),
                                {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                                {0x03, 0x00}});
    // Each class's name is written once; the second Node carries only the short tag of class 1
    // with the top bit set.
    EXPECT_EQ(bytes, expected);

    Archive ar = Archive::ForLoading(bytes, Classes());
    std::vector<ArchiveObject*> list(ar.ReadCount());
    for (auto& o : list) o = ar.ReadObject("");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(static_cast<Node*>(list[0])->text, "x");
    EXPECT_EQ(static_cast<Node*>(list[1])->value, 8);
    EXPECT_EQ(static_cast<Leaf*>(list[2])->value, 1.0);
    // The back-reference yields the same pointer as the first read, not a new object.
    EXPECT_EQ(list[3], list[1]);
    // The three distinct objects are still owned by the archive, as none was claimed.
    EXPECT_EQ(ar.Unclaimed().size(), 3u);
}

TEST(Archive, SelfAndForwardReferences) {
    Node self(1, "self");
    self.link = &self;
    Node later(3, "later");
    Node first(2, "first", &later);  // links to an object the list holds after it
    const Bytes bytes = StoreList({&self, &first, &later});
    // self is index 2 and refers to 2 inside its own record; later is nested in first's record (index 4)
    // and the list then refers to it by that index.
    const Bytes expected = Cat({{0x03, 0x00},
                                NewClass("Node"),
                                {1, 0, 0, 0, 4}, Str("self"), {0x02, 0x00},
                                {0x01, 0x80, 2, 0, 0, 0, 5}, Str("first"),
                                {0x01, 0x80, 3, 0, 0, 0, 5}, Str("later"), {0x00, 0x00},
                                {0x04, 0x00}});
    EXPECT_EQ(bytes, expected);

    Archive ar = Archive::ForLoading(bytes, Classes());
    const std::vector<Node*> list = LoadNodes(ar);
    ASSERT_EQ(list.size(), 3u);
    // The self-reference is resolved although the record refers to itself while still being read.
    EXPECT_EQ(list[0]->link, list[0]);
    EXPECT_EQ(list[1]->link, list[2]);
    EXPECT_EQ(list[2]->text, "later");
    std::vector<std::unique_ptr<Node>> owned;
    // Claiming every created object leaves the archive owning none.
    for (Node* n : list) owned.push_back(ar.ClaimAs(n));
    EXPECT_TRUE(ar.Unclaimed().empty());
}

TEST(Archive, ClaimsAndUnclaimedObjects) {
    Node outside(9, "outside");
    Node a(1, "a", &outside);
    Node b(2, "b");
    const Bytes bytes = StoreList({&a, &b});
    std::unique_ptr<Node> keptA;
    {
        Archive ar = Archive::ForLoading(bytes, Classes());
        const std::vector<Node*> list = LoadNodes(ar);
        keptA = ar.ClaimAs(list[0]);  // not the object created last
        auto keptB = ar.ClaimAs(list[1]);
        // A second claim of the same object throws, so an object never gets two owners.
        EXPECT_THROW(ar.Claim(list[0]), ArchiveError);
        const std::vector<ArchiveObject*> rest = ar.Unclaimed();
        ASSERT_EQ(rest.size(), 1u);
        // The linked object that was not itself in the list stays with the archive, and keptA's
        // link points at it.
        EXPECT_EQ(static_cast<Node*>(rest[0])->text, "outside");
        EXPECT_EQ(keptA->link, rest[0]);
    }
    EXPECT_EQ(keptA->text, "a");  // claimed objects outlive the archive
}

TEST(Archive, ObjectSchemaIsVisibleDuringItsRecord) {
    // A Node of schema 5 whose link is a Leaf of schema 22: after the nested record the outer schema holds.
    const Bytes bytes =
        Cat({{0x01, 0x00}, NewClass("Node", 5), {1, 0, 0, 0, 0}, NewClass("Leaf"), {0, 0, 0, 0, 0, 0, 0, 0}});
    Archive ar = Archive::ForLoading(bytes, Classes());
    const std::vector<Node*> list = LoadNodes(ar);
    ASSERT_EQ(list.size(), 1u);
    // The nested Leaf record, of schema 22, does not change the schema the outer Node sees after
    // reading it.
    EXPECT_EQ(list[0]->schemaAtStart, 5);
    EXPECT_EQ(list[0]->schemaAtEnd, 5);
    EXPECT_EQ(static_cast<const Leaf*>(list[0]->link)->schema, 22);
}

TEST(Archive, BigIndexForms) {
    // 0x8000 values take the indices 2..0x8001 after class Leaf (1); class Node then takes 0x8002.
    const size_t kValues = 0x8000;
    Node x(1, "x");
    Node y(2, "y");
    const Bytes bytes = Store([&](Archive& a) {
        a.WriteCount(kValues);
        // Each Leaf is written as a fresh record that takes an index but is never referred to
        // again.
        for (size_t i = 0; i < kValues; ++i) a.WriteNewObject(Leaf(static_cast<double>(i)));
        a.WriteObject(&x);  // index 0x8003
        a.WriteObject(&y);  // earlier class 0x8002 in the big form, index 0x8004
        a.WriteObject(&x);  // earlier object 0x8003 in the big form
    });
    // From index 0x7FFF on, a tag is FF 7F followed by a four-byte index, with the top bit of that
    // index set for a class, just as in the two-byte form.
    const Bytes tail = Cat({{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80},  // class 0x8002
                            {2, 0, 0, 0, 1, 'y', 0, 0},
                            {0xFF, 0x7F, 0x03, 0x80, 0x00, 0x00}});  // object 0x8003
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
    Archive ar = Archive::ForLoading(bytes, Classes());
    // The leaves are read as values, after which the object reads must reach the same indices the
    // writer gave.
    const std::vector<Leaf> values = LoadLeaves(ar);
    ASSERT_EQ(values.size(), kValues);
    EXPECT_EQ(values.back().value, static_cast<double>(kValues - 1));
    Node* lx = ar.ReadObjectAs<Node>("Node");
    Node* ly = ar.ReadObjectAs<Node>("Node");
    EXPECT_EQ(ar.ReadObject("Node"), lx);
    EXPECT_EQ(lx->text, "x");
    EXPECT_EQ(ly->text, "y");
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(Archive, BigIndexThresholds) {
    // Values take 2..0x7FFD after class Leaf (1); class Node takes 0x7FFE, the largest 2-byte class tag.
    Node x(1, "x");
    Node y(2, "y");
    const Bytes bytes = Store([&](Archive& a) {
        // 0x7FFC leaves take indices 2 to 0x7FFD, so class Node's tag 0xFFFE is 0x8000 plus
        // 0x7FFE, the largest index the two-byte class form can hold.
        for (size_t i = 0; i < 0x7FFC; ++i) a.WriteNewObject(Leaf(0));
        a.WriteObject(&x);  // index 0x7FFF
        a.WriteObject(&y);  // class tag 0xFFFE, index 0x8000
        a.WriteObject(&x);  // 0x7FFF: the first index in the big form
    });
    // The class still fits the short form, while object 0x7FFF already needs the long one.
    const Bytes tail = Cat({{0xFE, 0xFF}, {2, 0, 0, 0, 1, 'y', 0, 0}, {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}});
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

    Archive ar = Archive::ForLoading(bytes, Classes());
    Leaf value;
    for (size_t i = 0; i < 0x7FFC; ++i) ASSERT_TRUE(ar.ReadValueObject("Leaf", value));
    Node* lx = ar.ReadObjectAs<Node>("Node");
    EXPECT_EQ(ar.ReadObjectAs<Node>("Node")->text, "y");
    EXPECT_EQ(ar.ReadObject("Node"), lx);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(Archive, MalformedInputFails) {
    const auto nodes = [](Archive& a) { LoadNodes(a); };
    const auto leaves = [](Archive& a) { LoadLeaves(a); };
    const auto text = [](Archive& a) { a.ReadText(); };
    // Node chains: each Node's link is the next Node, nested where first met.
    const auto chain = [](int length) {
        std::vector<Node> v(static_cast<size_t>(length));
        for (size_t i = 0; i + 1 < v.size(); ++i) v[i].link = &v[i + 1];
        return StoreList({&v[0]});
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(Archive&)> load;
        int cause;  // -1: loads
    };
    // Class index 0, a class where an object is required and an object index used as a class all
    // count as bad indices, whereas a known object of the wrong class is a format error.
    const Case cases[] = {
        {"unknown class name", Cat({{1, 0, 0xFF, 0xFF, 22, 0, 3, 0}, Str("Xyz")}), nodes, ArchiveError::badClass},
        {"unassigned object index", {1, 0, 5, 0}, nodes, ArchiveError::badIndex},
        {"unassigned big object index", {1, 0, 0xFF, 0x7F, 0, 0, 1, 0}, nodes, ArchiveError::badIndex},
        {"unassigned class index", {1, 0, 0x05, 0x80}, nodes, ArchiveError::badIndex},
        {"class index 0", {1, 0, 0x00, 0x80}, nodes, ArchiveError::badIndex},
        {"unassigned big class index", {1, 0, 0xFF, 0x7F, 5, 0, 0, 0x80}, nodes, ArchiveError::badIndex},
        {"class index where an object is expected", Cat({{2, 0}, NewClass("Node"), NodeRecord(1), {1, 0}}), nodes,
         ArchiveError::badIndex},
        {"object index used as a class", Cat({{2, 0}, NewClass("Node"), NodeRecord(1), {2, 0x80}}), nodes,
         ArchiveError::badIndex},
        {"back-reference to a value", Cat({{2, 0}, NewClass("Leaf"), Bytes(8, 0), {2, 0}}), leaves,
         ArchiveError::badIndex},
        {"wrong class where another is expected", Cat({{1, 0}, NewClass("Leaf"), Bytes(8, 0)}), nodes,
         ArchiveError::badFormat},
        {"earlier object of a wrong class", Cat({{1, 0}, NewClass("Node"), {1, 0, 0, 0, 0}, NewClass("Leaf"),
                                                 Bytes(8, 0), {4, 0}}),
         [](Archive& a) {
             a.ReadCount();
             auto* n = a.ReadObjectAs<Node>("Node");
             (void)n;
             a.ReadObject("Node");  // index 4 is the Leaf
         },
         ArchiveError::badFormat},
        {"class name running past the end", {1, 0, 0xFF, 0xFF, 22, 0, 0xFF, 0xFF, 'N'}, nodes,
         ArchiveError::endOfFile},
        {"text running past the end", {0x10, 'a', 'b', 'c'}, text, ArchiveError::endOfFile},
        {"huge 4-byte text length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, text, ArchiveError::endOfFile},
        {"huge UTF-16 length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}, text,
         ArchiveError::endOfFile},
        {"huge count with few bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, nodes, ArchiveError::endOfFile},
        {"count larger than its elements", {3, 0, 0, 0, 0, 0}, nodes, ArchiveError::endOfFile},
        {"unpaired surrogate", {0xFF, 0xFE, 0xFF, 0x01, 0x00, 0xD8}, text, ArchiveError::badText},
        {"repeated wide marker", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0}, text, ArchiveError::badFormat},
        {"nesting at the limit", chain(Archive::kMaxDepth), nodes, -1},
        {"nesting beyond the limit", chain(Archive::kMaxDepth + 1), nodes, ArchiveError::tooDeep},
    };
    // Each case must end with exactly the listed cause, or load when the cause is -1.
    for (const Case& c : cases) EXPECT_EQ(FailureCause(c.bytes, c.load), c.cause) << c.name;
}

TEST(Archive, DamagedArchivesFailCleanly) {
    Node outside(9, "outside \u00E4");
    Node self(1, std::string(300, 's'));
    self.link = &self;
    Node a(2, "a", &outside);
    Node b(3, "b", &a);
    const Bytes valid = Store([&](Archive& ar) {
        ar.WriteCount(3);
        ar.WriteObject(&self);
        ar.WriteObject(&b);
        ar.WriteObject(&a);
        ar.WriteCount(2);
        ar.WriteNewObject(Leaf(1.5));
        ar.WriteNewObject(Leaf(2.5));
        ar.WriteDateTime(DateTime(2020, 1, 2));
        ar.WriteText("end");
    });
    const auto load = [](Archive& ar) {
        LoadNodes(ar);
        LoadLeaves(ar);
        ar.ReadDateTime();
        ar.ReadText();
        // The last check turns leftover bytes into a failure, so a damaged length cannot pass by
        // stopping early.
        if (ar.BytesLeft() != 0) throw ArchiveError(ArchiveError::badFormat, "trailing bytes");
    };
    ASSERT_EQ(FailureCause(valid, load), -1);

    // Every cut short of the full length must fail as end of file, including cuts inside a text, a
    // count or a nested record.
    for (size_t n = 0; n < valid.size(); ++n) {
        const Bytes cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(FailureCause(cut, load), ArchiveError::endOfFile) << "cut at " << n;
    }
    // Any single damaged byte either loads or fails with the archive error.
    for (size_t i = 0; i < valid.size(); ++i) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F), uint8_t(0x80), uint8_t(valid[i] ^ 1)}) {
            Bytes damaged = valid;
            damaged[i] = v;
            // A damaged byte may still load when it only changes a value; what matters is that no
            // exception other than ArchiveError escapes.
            EXPECT_NO_THROW(FailureCause(damaged, load)) << "byte " << i << " = " << int(v);
        }
    }
}

namespace {

// A run of leaves: each record is the 8-byte value.
void WriteLeafRun(Archive& ar, const std::vector<Leaf>& leaves) {
    // Arguments are the class name, the first element, the count, the fixed record size of 8
    // bytes, and an encoder that fills each record's bytes.
    ar.WriteValueRun("Leaf", leaves.begin(), leaves.size(), 8,
                     [](const Leaf& l, uint8_t* at) { tw::EncodeDouble(at, l.value); });
}

std::vector<double> ReadLeafRun(Archive& ar, size_t count) {
    std::vector<Leaf> leaves;
    // Reads count entries of 8-byte records into the vector, decoding each record with the
    // callback.
    ar.ReadValueRun("Leaf", count, 8, leaves, [](const uint8_t* at, Leaf& l) { l.value = tw::DecodeDouble(at); });
    std::vector<double> values;
    for (const Leaf& l : leaves) values.push_back(l.value);
    return values;
}

// Bytes of a leaf whose class is referred to by `tag`.
Bytes LeafBytes(const Bytes& tag, double v) {
    // The tag's bytes followed by the value's eight bytes.
    Bytes b = tag;
    b.resize(b.size() + 8);
    tw::EncodeDouble(b.data() + tag.size(), v);
    return b;
}

}  // namespace

// A run writes the bytes that writing its elements one by one writes, also after other classes and
// once indices need the long form.
TEST(Archive, ValueRunsWriteWhatSingleObjectsWrite) {
    const std::vector<Leaf> leaves = {Leaf(1.5), Leaf(-2), Leaf(3.25)};
    const Node node(7, "n");
    const auto prefix = [&](Archive& ar, size_t padding) {
        ar.WriteObject(&node);
        for (size_t i = 0; i < padding; ++i) ar.WriteNewObject(node);  // indices only
    };
    // The padding 0x7FFF pushes the leaves' indices into the long form, so the run must switch
    // forms exactly where single writes do.
    for (size_t padding : {size_t{0}, size_t{0x7FFF}}) {
        SCOPED_TRACE(padding);
        const Bytes single = Store([&](Archive& ar) {
            prefix(ar, padding);
            for (const Leaf& l : leaves) ar.WriteNewObject(l);
            ar.WriteObject(&node);
        });
        const Bytes run = Store([&](Archive& ar) {
            prefix(ar, padding);
            WriteLeafRun(ar, leaves);
            ar.WriteObject(&node);
        });
        EXPECT_EQ(run, single);
    }
}

// Reading a run gives what reading its elements one by one gives: null entries skipped, long class
// references, a wrong class or a reference to a list element refused, and indices counted so that a
// later reference finds its object.
TEST(Archive, ValueRunsReadWhatSingleObjectsRead) {
    const Bytes first = Cat({NewClass("Leaf"), LeafBytes({}, 1)});  // class 1, leaf 2
    const Bytes shortTag = {0x01, 0x80};
    // The same class 1 in the long form: FF 7F and then a four-byte index with the class bit set.
    const Bytes longTag = {0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80};
    struct Case {
        const char* name;
        Bytes bytes;
        size_t count;
        std::vector<double> values;
        int cause;
    };
    const Case cases[] = {
        {"repeated short tags", Cat({first, LeafBytes(shortTag, 2), LeafBytes(shortTag, 3)}), 3, {1, 2, 3}, -1},
        {"null entries between", Cat({first, {0, 0}, LeafBytes(shortTag, 2), {0, 0}, {0, 0}, LeafBytes(shortTag, 3)}),
         6, {1, 2, 3}, -1},
        {"long class tags", Cat({first, LeafBytes(longTag, 2), LeafBytes(shortTag, 3)}), 3, {1, 2, 3}, -1},
        {"wrong class after a run", Cat({first, LeafBytes(shortTag, 2), NewClass("Node"), NodeRecord(1)}), 3, {},
         ArchiveError::badFormat},
        {"reference to an element", Cat({first, LeafBytes(shortTag, 2), {0x02, 0x00}}), 3, {}, ArchiveError::badIndex},
        {"record cut short", Cat({first, LeafBytes(shortTag, 2), {0x01, 0x80, 0x00}}), 3, {}, ArchiveError::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values;
        EXPECT_EQ(FailureCause(c.bytes, [&](Archive& ar) { values = ReadLeafRun(ar, c.count); }), c.cause);
        if (c.cause == -1) {
            EXPECT_EQ(values, c.values);
        }
    }

    // After a run of three leaves (indices 2 to 4) class Node takes index 5 and the node 6.
    const Bytes after = Cat({first, LeafBytes(shortTag, 2), LeafBytes(shortTag, 3), NewClass("Node"),
                             NodeRecord(9), {0x06, 0x00}});
    // Finding the node by tag 6 works only if the run counted one index for each leaf it read.
    Archive ar = Archive::ForLoading(after, Classes());
    ReadLeafRun(ar, 3);
    ArchiveObject* node = ar.ReadObject("Node");
    EXPECT_EQ(ar.ReadObject("Node"), node);
}

// Input that is still arriving reads as the same input whole: the reader waits where it has to, whatever
// the steps in which the bytes come. Input that stops short fails where the bytes run out, and input
// that arrived whole but was reported bad (a wrong CRC) fails the final check with the reason.
TEST(Archive, InputIsReadWhileAnotherThreadDeliversIt) {
    std::vector<Leaf> leaves;
    // 20000 leaves give enough bytes for delivery to take many uneven steps.
    for (int i = 0; i < 20000; ++i) leaves.emplace_back(i * 0.5);
    const Node node(7, "after");
    const Bytes bytes = Store([&](Archive& ar) {
        ar.WriteCount(leaves.size());
        WriteLeafRun(ar, leaves);
        ar.WriteObject(&node);
    });
    // Delivers the first `upTo` bytes in uneven steps, then ends with `error`.
    const auto trickle = [&](size_t upTo, std::string error) {
        // The block holds the whole archive even when delivery will stop short of filling it.
        tw::ByteBlock block(bytes.size());
        // The callback runs on the delivering side: it copies bytes into the block, reports each
        // new total through Arrive, and returns the error text that ends the input, where empty
        // means none.
        return std::make_unique<tw::ArrivingBytes>(
            std::move(block), [&bytes, upTo, error](tw::ArrivingBytes& in, std::stop_token stop) {
                size_t done = 0;
                // The step follows step × 7 mod 1999 + 1, giving 1, 8, 57, 400, 802 and so on, so
                // chunk sizes vary; the loop also ends once a stop is requested.
                for (size_t step = 1; done < upTo && !stop.stop_requested(); step = step * 7 % 1999 + 1) {
                    const size_t n = std::min(step, upTo - done);
                    std::memcpy(in.Data() + done, bytes.data() + done, n);
                    done += n;
                    in.Arrive(done);
                    // Yielding on some steps lets the reader run while delivery is still going on.
                    if (step % 5 == 0) std::this_thread::yield();
                }
                return error;
            });
    };
    const auto load = [&](tw::ArrivingBytes& in, std::vector<double>& values, std::string& name) {
        Archive ar = Archive::ForLoading(in.Span(), Classes());
        // With the arrival set, a read past the bytes that have arrived waits for more instead of
        // failing at once.
        ar.SetArrival(&in);
        try {
            values = ReadLeafRun(ar, ar.ReadCount());
            name = ar.ReadObjectAs<Node>("Node")->text;
            // Reports the error the delivery ended with, once all reads have succeeded.
            ar.CheckInputWhole();
        } catch (const ArchiveError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    std::vector<double> expected;
    for (const Leaf& l : leaves) expected.push_back(l.value);

    // Several rounds vary how reads and arrivals interleave.
    for (int round = 0; round < 3; ++round) {
        auto in = trickle(bytes.size(), "");
        std::vector<double> values;
        std::string name;
        EXPECT_EQ(load(*in, values, name), "");
        EXPECT_EQ(values, expected);
        EXPECT_EQ(name, "after");
    }
    {
        auto in = trickle(bytes.size() / 2, "");
        std::vector<double> values;
        std::string name;
        // Delivery stops halfway with no error text, so reading fails where the bytes run out.
        EXPECT_EQ(load(*in, values, name), "unexpected end of archive");
    }
    {
        auto in = trickle(bytes.size(), "the entry's CRC is wrong");
        std::vector<double> values;
        std::string name;
        EXPECT_EQ(load(*in, values, name), "the entry's CRC is wrong");
        // All values were read before the check, because the bytes themselves arrived whole.
        EXPECT_EQ(values, expected);
    }
}
