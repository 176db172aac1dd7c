/*
 * Implements a little-endian binary archive in both directions: storing appends to a byte vector,
 * and loading reads a span, optionally waiting on bytes still arriving. An object is a class
 * reference followed by the record its Serialize writes. A new class carries schema and name. Each
 * newly written class and object takes the next index of one shared sequence, so later references
 * name them by index. Loading repeats that numbering in m_entries and creates objects through the
 * registry into a pool it owns until claimed. It also tracks nesting depth and the current
 * record's schema.
 */
#include "platform/Archive.h"

#include <bit>
#include <cstring>

#include "platform/ArrivingBytes.h"
#include "platform/Codec.h"

namespace tw {
namespace {

// Index 0 is never an object, so the zero tag, short or 4-byte, means no object.
constexpr uint16_t kNullTag = 0;
// Followed by the class schema, the name length and the name bytes.
constexpr uint16_t kNewClassTag = 0xFFFF;
// Escape to a 4-byte value, so 2-byte object indexes run from 1 to 0x7FFE.
constexpr uint16_t kBigIndexTag = 0x7FFF;
// Top bit of a 2-byte tag marks an earlier class by its index; kBigClassTag does the same in the
// 4-byte form.
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kBigCount = 0xFFFF;
// Precedes the real length of a UTF-16 text, so 0xFFFE is never written as a 2-byte length.
constexpr uint16_t kWideTextMarker = 0xFFFE;
// Marks an old date whose seconds follow as 8 bytes instead of the 4-byte value.
constexpr uint32_t kLongOldDate = 0x8000000Au;
// The highest index the 4-byte forms can carry (the top bit tells classes from objects).
constexpr uint32_t kMaxIndex = 0x7FFFFFFEu;

// Restores a value when a scope ends, also when a record fails half way.
template <class T>
class Restore {
public:
    Restore(T& ref, T value) : m_ref(ref), m_old(ref) { m_ref = value; }
    ~Restore() { m_ref = m_old; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& m_ref;
    T m_old;
};

}  // namespace

Archive::Archive(bool storing, const ClassRegistry& registry) : m_storing(storing), m_registry(&registry) {}

Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Archive Archive::ForStoring(std::vector<uint8_t>& out, const ClassRegistry& registry) {
    Archive ar(true, registry);
    ar.m_out = &out;
    return ar;
}

Archive Archive::ForLoading(std::span<const uint8_t> in, const ClassRegistry& registry) {
    Archive ar(false, registry);
    ar.m_in = in;
    ar.m_arrived = in.size();
    return ar;
}

// Without an arrival source the whole span counts as arrived; with one, never more than the span.
void Archive::SetArrival(ArrivingBytes* arriving) {
    m_arrival = arriving;
    m_arrived = arriving != nullptr ? std::min(arriving->Arrived(), m_in.size()) : m_in.size();
}

void Archive::CheckInputWhole() {
    if (m_arrival == nullptr) return;
    if (std::string why = m_arrival->Finish(); !why.empty()) throw ArchiveError(ArchiveError::badFormat, why);
}

void Archive::RefreshArrived() { m_arrived = std::min(m_arrival->Arrived(), m_in.size()); }

// Waits only when n fits in what the span still holds, then throws if too few bytes arrived. At
// position 100 of 1,000 bytes with 80 needed, it waits for 180; if arrival stops at 170, endOfFile
// follows.
void Archive::NeedArriving(size_t n) {
    if (m_arrival != nullptr && n <= m_in.size() - m_pos) {
        m_arrived = std::min(m_arrival->WaitFor(m_pos + n), m_in.size());
    }
    if (n > m_arrived - m_pos) ThrowEndOfFile();
}

// Counts the whole span, not only the bytes arrived so far, so reserve caps and count checks use
// the full length.
size_t Archive::BytesLeft() const { return m_in.size() - m_pos; }

void Archive::ThrowEndOfFile() { throw ArchiveError(ArchiveError::endOfFile, "unexpected end of archive"); }

void Archive::ReadBytes(void* p, size_t n) {
    Need(n);
    if (n != 0) std::memcpy(p, m_in.data() + m_pos, n);
    m_pos += n;
}

// ---- primitives ----

void Archive::WriteUInt8(uint8_t v) { m_out->push_back(v); }

void Archive::WriteUInt16(uint16_t v) {
    uint8_t b[2];
    StoreLE(b, v);
    WriteBytes(b, 2);
}

void Archive::WriteUInt32(uint32_t v) {
    uint8_t b[4];
    StoreLE(b, v);
    WriteBytes(b, 4);
}

void Archive::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void Archive::WriteInt64(int64_t v) {
    uint8_t b[8];
    StoreLE(b, static_cast<uint64_t>(v));
    WriteBytes(b, 8);
}

void Archive::WriteBool(bool v) { WriteUInt8(v ? 1 : 0); }

void Archive::WriteDouble(double v) {
    uint8_t b[8];
    StoreLE(b, std::bit_cast<uint64_t>(v));
    WriteBytes(b, 8);
}

void Archive::WriteDateTime(const DateTime& v) { EncodeDateTime(Extend(kDateTimeBytes), v); }

// Lengths under 255 take one byte; up to 0xFFFD they take 0xFF plus 2 bytes, and beyond that 0xFF,
// 0xFFFF plus 4 bytes. For example, 300 bytes give FF 2C 01 before the text.
void Archive::WriteText(std::string_view utf8) {
    const std::string bytes = Utf8ToCp1252(utf8);
    const size_t n = bytes.size();
    if (n < 0xFF) {
        WriteUInt8(static_cast<uint8_t>(n));
    } else {
        WriteUInt8(0xFF);
        if (n < kWideTextMarker) {
            WriteUInt16(static_cast<uint16_t>(n));
        } else {
            if (n > 0xFFFFFFFFu) throw ArchiveError(ArchiveError::badFormat, "text too long for the archive");
            WriteUInt16(0xFFFF);
            WriteUInt32(static_cast<uint32_t>(n));
        }
    }
    WriteBytes(bytes.data(), n);
}

// 0xFFFF escapes to 4 bytes, so 70,000 is written as FF FF 70 11 01 00.
void Archive::WriteCount(size_t n) {
    if (n < kBigCount) {
        WriteUInt16(static_cast<uint16_t>(n));
        return;
    }
    if (n > 0xFFFFFFFFu) throw ArchiveError(ArchiveError::badFormat, "count too large for the archive");
    WriteUInt16(kBigCount);
    WriteUInt32(static_cast<uint32_t>(n));
}

uint8_t Archive::ReadUInt8() {
    Need(1);
    return m_in[m_pos++];
}

uint16_t Archive::ReadUInt16() {
    Need(2);
    const auto v = LoadLE<uint16_t>(m_in.data() + m_pos);
    m_pos += 2;
    return v;
}

uint32_t Archive::ReadUInt32() {
    Need(4);
    const auto v = LoadLE<uint32_t>(m_in.data() + m_pos);
    m_pos += 4;
    return v;
}

int32_t Archive::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

int64_t Archive::ReadInt64() {
    Need(8);
    const auto v = LoadLE<uint64_t>(m_in.data() + m_pos);
    m_pos += 8;
    return static_cast<int64_t>(v);
}

bool Archive::ReadBool() { return ReadUInt8() != 0; }

double Archive::ReadDouble() { return std::bit_cast<double>(static_cast<uint64_t>(ReadInt64())); }

DateTime Archive::ReadDateTime() { return DecodeDateTime(ReadRaw(kDateTimeBytes)); }

// A plain 4-byte value is signed seconds; the marker value is reserved for the long form.
DateTime Archive::ReadOldDate() {
    const uint32_t raw = ReadUInt32();
    const int64_t seconds = raw == kLongOldDate ? ReadInt64() : static_cast<int64_t>(static_cast<int32_t>(raw));
    return DateTime::FromTimeT(seconds);
}

// Always uses the long form, whatever the value.
void Archive::WriteOldDate(const DateTime& v) {
    int64_t seconds = 0;
    if (!v.ToTimeT(seconds)) throw ArchiveError(ArchiveError::badFormat, "date cannot be stored as an old date");
    WriteUInt32(kLongOldDate);
    WriteInt64(seconds);
}

// Loops so that one wide marker may precede the real length, which then counts UTF-16 units; a
// second marker throws.
size_t Archive::ReadTextLength(bool& wide) {
    wide = false;
    for (;;) {
        const uint8_t b = ReadUInt8();
        if (b < 0xFF) return b;
        const uint16_t w = ReadUInt16();
        if (w == kWideTextMarker) {
            if (wide) throw ArchiveError(ArchiveError::badFormat, "repeated wide-text marker");
            wide = true;
            continue;
        }
        if (w < 0xFFFF) return w;
        return ReadUInt32();
    }
}

// Narrow texts are code page bytes. Wide texts are 2n little-endian bytes converted to UTF-8 and
// then narrowed through the code page.
std::string Archive::ReadText() {
    bool wide = false;
    const size_t n = ReadTextLength(wide);
    if (!wide) {
        Need(n);
        const auto* p = reinterpret_cast<const char*>(m_in.data() + m_pos);
        m_pos += n;
        return Cp1252ToUtf8(std::string_view(p, n));
    }
    Need(2 * n);  // n is at most 32 bits wide, so the doubling cannot wrap
    std::u16string units(n, u'\0');
    const uint8_t* p = m_in.data() + m_pos;
    for (size_t i = 0; i < n; ++i) units[i] = LoadLE<uint16_t>(p + 2 * i);
    m_pos += 2 * n;
    std::string utf8;
    if (!Utf16ToUtf8(units, utf8)) throw ArchiveError(ArchiveError::badText, "malformed UTF-16 text");
    // The text becomes what the code page can hold: characters outside it turn into '?'.
    return Cp1252ToUtf8(Utf8ToCp1252(utf8));
}

// Rejects counts the remaining bytes cannot hold at the given minimum size, which is treated as 1
// when 0. With 10 bytes left and 4 per element, 3 throws and 2 passes.
size_t Archive::ReadCount(size_t minBytesPerElement) {
    size_t n = ReadUInt16();
    if (n == kBigCount) n = ReadUInt32();
    const size_t per = minBytesPerElement == 0 ? 1 : minBytesPerElement;
    if (n > BytesLeft() / per) throw ArchiveError(ArchiveError::endOfFile, "count runs past the end of the archive");
    return n;
}

// ---- objects, storing ----

uint32_t Archive::TakeIndex() {
    TakeIndices(1);
    return m_nextIndex - 1;
}

// The test subtracts instead of adding so it cannot wrap; m_nextIndex therefore never exceeds
// kMaxIndex + 1.
void Archive::TakeIndices(size_t n) {
    if (n > size_t{kMaxIndex} + 1 - m_nextIndex)
        throw ArchiveError(ArchiveError::badFormat, "too many objects in one archive");
    m_nextIndex += static_cast<uint32_t>(n);
}

// Class index 5 gives 0x8005, written 05 80. Index 0x9000 gives 0x7FFF followed by 0x80009000.
size_t Archive::LastClassTag(uint8_t (&tag)[6]) const {
    if (m_lastClassIndex < kBigIndexTag) {
        StoreLE(tag, static_cast<uint16_t>(kClassTag | m_lastClassIndex));
        return 2;
    }
    StoreLE(tag, kBigIndexTag);
    StoreLE(tag + 2, kBigClassTag | m_lastClassIndex);
    return 6;
}

void Archive::WriteObjectIndex(uint32_t index) {
    if (index < kBigIndexTag) {
        WriteUInt16(static_cast<uint16_t>(index));
    } else {
        WriteUInt16(kBigIndexTag);
        WriteUInt32(index);
    }
}

// The previous class is matched by pointer, which saves the map lookup for runs of one class;
// equal names at other addresses still match through the map.
void Archive::WriteClassRef(const char* className) {
    if (className == m_lastClassName && m_lastClassName != nullptr) {
        // Same class as the element before: an earlier class.
    } else {
        auto it = m_storedClasses.find(className);
        if (it == m_storedClasses.end()) {
            const std::string_view name(className);
            if (name.size() > 0xFFFF) throw ArchiveError(ArchiveError::badFormat, "class name too long");
            const uint32_t index = TakeIndex();
            m_storedClasses.emplace(std::string(name), index);
            WriteUInt16(kNewClassTag);
            WriteUInt16(kSchema);
            WriteUInt16(static_cast<uint16_t>(name.size()));
            WriteBytes(name.data(), name.size());
            m_lastClassName = className;
            m_lastClassIndex = index;
            return;
        }
        m_lastClassName = className;
        m_lastClassIndex = it->second;
    }
    uint8_t tag[6];
    WriteBytes(tag, LastClassTag(tag));
}

void Archive::WriteObject(const ArchiveObject* obj) {
    if (obj == nullptr) {
        WriteUInt16(kNullTag);
        return;
    }
    if (auto it = m_storedObjects.find(obj); it != m_storedObjects.end()) {
        WriteObjectIndex(it->second);
        return;
    }
    WriteClassRef(obj->ClassName());
    // The index is known before the record, so the record may refer to the object itself.
    m_storedObjects.emplace(obj, TakeIndex());
    // Storing does not change the object; Serialize serves both directions.
    const_cast<ArchiveObject*>(obj)->Serialize(*this);
}

// Takes an index so numbering stays in step with a loader that takes one per value object, but no
// address is recorded. Writing the same object again writes it again.
void Archive::WriteNewObject(const ArchiveObject& obj) {
    WriteClassRef(obj.ClassName());
    TakeIndex();
    const_cast<ArchiveObject&>(obj).Serialize(*this);
}

// ---- objects, loading ----

const uint32_t* Archive::FindEntry(uint32_t index) const {
    // Binary search is valid because entries are appended in the increasing order TakeIndex hands
    // out.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), index,
                               [](const std::pair<uint32_t, uint32_t>& e, uint32_t i) { return e.first < i; });
    return it != m_entries.end() && it->first == index ? &it->second : nullptr;
}

// A value of 0 means the last value object was null or none was read yet. Indexes of 0x7FFF and
// above have no 2-byte tag.
bool Archive::ShortTagOfLastClass(uint16_t& tag) const {
    if (m_lastValueClassIndex == 0 || m_lastValueClassIndex >= kBigIndexTag) return false;
    tag = static_cast<uint16_t>(kClassTag | m_lastValueClassIndex);
    return true;
}

Archive::Ref Archive::ReadRef() {
    const uint16_t tag = ReadUInt16();
    if (tag == kBigIndexTag) {
        const uint32_t big = ReadUInt32();
        if (big & kBigClassTag) return {Ref::kOldClass, big & ~kBigClassTag};
        return {big == 0 ? Ref::kNull : Ref::kObject, big};
    }
    if (tag == kNewClassTag) return {Ref::kNewClass, 0};
    if (tag & kClassTag) return {Ref::kOldClass, static_cast<uint32_t>(tag & ~kClassTag)};
    return {tag == kNullTag ? Ref::kNull : Ref::kObject, tag};
}

// The slot must stay below kEntryObject because it shares one 32-bit entry with the kind bits.
uint32_t Archive::ResolveClass(const Ref& ref, std::string_view expectedClass) {
    uint32_t slot;
    if (ref.kind == Ref::kNewClass) {
        const uint16_t schema = ReadUInt16();
        const uint16_t length = ReadUInt16();
        Need(length);
        const std::string_view name(reinterpret_cast<const char*>(m_in.data() + m_pos), length);
        m_pos += length;
        const ClassRegistry::Factory* factory = m_registry->Find(name);
        if (factory == nullptr) throw ArchiveError(ArchiveError::badClass, "unknown class in archive");
        slot = static_cast<uint32_t>(m_loadedClasses.size());
        if (slot >= kEntryObject) throw ArchiveError(ArchiveError::badFormat, "too many classes in one archive");
        m_loadedClasses.push_back({std::string(name), schema, factory});
        const uint32_t index = TakeIndex();
        m_entries.emplace_back(index, kEntryClass | slot);
        m_lastResolvedClassIndex = index;
    } else {
        const uint32_t* entry = FindEntry(ref.index);
        if (entry == nullptr || (*entry & kEntryKindMask) != kEntryClass)
            throw ArchiveError(ArchiveError::badIndex, "reference to an unknown class index");
        slot = *entry & ~kEntryKindMask;
        m_lastResolvedClassIndex = ref.index;
    }
    if (!expectedClass.empty() && m_loadedClasses[slot].name != expectedClass)
        throw ArchiveError(ArchiveError::badFormat, "object of unexpected class");
    return slot;
}

// Restore puts depth and schema back even when the record throws, so each nested record sees its
// own class schema and the outer one's returns afterwards.
void Archive::ReadRecord(uint32_t classSlot, ArchiveObject& obj) {
    // Only records nest: a null tag or a reference by index reads no further.
    if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
        throw ArchiveError(ArchiveError::stopped, "loading stopped on request");
    if (m_depth >= kMaxDepth) throw ArchiveError(ArchiveError::tooDeep, "objects nested too deeply");
    Restore<int> depth(m_depth, m_depth + 1);
    Restore<uint16_t> schema(m_currentSchema, m_loadedClasses[classSlot].schema);
    obj.Serialize(*this);
}

// The entry is added before the record is read, so a record that refers to its own object resolves
// to it.
ArchiveObject* Archive::ReadObject(std::string_view expectedClass) {
    const Ref ref = ReadRef();
    if (ref.kind == Ref::kNull) return nullptr;
    if (ref.kind == Ref::kObject) {
        const uint32_t* entry = FindEntry(ref.index);
        if (entry == nullptr || (*entry & kEntryKindMask) != kEntryObject)
            throw ArchiveError(ArchiveError::badIndex, "reference to an unknown object index");
        const LoadedObject& o = m_loadedObjects[*entry & ~kEntryKindMask];
        if (!expectedClass.empty() && m_loadedClasses[o.classSlot].name != expectedClass)
            throw ArchiveError(ArchiveError::badFormat, "object of unexpected class");
        return o.object;
    }
    const uint32_t slot = ResolveClass(ref, expectedClass);
    std::unique_ptr<ArchiveObject> created = (*m_loadedClasses[slot].factory)();
    if (!created) throw ArchiveError(ArchiveError::badClass, "class cannot be created");
    const auto objectSlot = static_cast<uint32_t>(m_loadedObjects.size());
    if (objectSlot >= kEntryObject) throw ArchiveError(ArchiveError::badFormat, "too many objects in one archive");
    ArchiveObject* obj = created.get();
    m_pool.push_back(std::move(created));
    const uint32_t index = TakeIndex();
    m_loadedObjects.push_back({obj, slot});
    m_entries.emplace_back(index, kEntryObject | objectSlot);
    ReadRecord(slot, *obj);
    return obj;
}

// The object is read into the caller's value and gets no entry, so a later reference to its index
// fails with badIndex. The class index is kept only after the record succeeds.
bool Archive::ReadValueObject(std::string_view expectedClass, ArchiveObject& value) {
    m_lastValueClassIndex = 0;
    const Ref ref = ReadRef();
    if (ref.kind == Ref::kNull) return false;
    if (ref.kind == Ref::kObject)
        throw ArchiveError(ArchiveError::badIndex, "reference to an object kept by value");
    const uint32_t slot = ResolveClass(ref, expectedClass);
    const uint32_t classIndex = m_lastResolvedClassIndex;
    TakeIndex();
    ReadRecord(slot, value);
    m_lastValueClassIndex = classIndex;
    return true;
}

// The last created object is taken straight from the back. Otherwise pool slots are mapped lazily
// from m_poolMapped on, and claimed slots are left empty and never mapped again, so a second claim
// throws.
std::unique_ptr<ArchiveObject> Archive::Claim(ArchiveObject* obj) {
    if (obj == nullptr) return nullptr;
    if (!m_pool.empty() && m_pool.back().get() == obj) {
        std::unique_ptr<ArchiveObject> p = std::move(m_pool.back());
        m_pool.pop_back();
        if (m_poolMapped > m_pool.size()) {
            m_poolIndex.erase(obj);
            m_poolMapped = m_pool.size();
        }
        return p;
    }
    for (; m_poolMapped < m_pool.size(); ++m_poolMapped) {
        if (m_pool[m_poolMapped]) m_poolIndex.emplace(m_pool[m_poolMapped].get(), m_poolMapped);
    }
    auto it = m_poolIndex.find(obj);
    if (it == m_poolIndex.end())
        throw ArchiveError(ArchiveError::badFormat, "object claimed twice or not created by this archive");
    std::unique_ptr<ArchiveObject> p = std::move(m_pool[it->second]);
    m_poolIndex.erase(it);
    return p;
}

// Lists objects never claimed, in creation order.
std::vector<ArchiveObject*> Archive::Unclaimed() const {
    std::vector<ArchiveObject*> out;
    for (const auto& p : m_pool) {
        if (p) out.push_back(p.get());
    }
    return out;
}

}  // namespace tw
