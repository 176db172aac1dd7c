// The settings store with very large keys: a batch of 100,000 values in one key or 100,000 sibling keys
// written to the file, and the file read back by a fresh store.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Registry.h"

namespace {

// mkdtemp replaces the XXXXXX in the string's buffer and creates that directory, so each call
// yields a new, empty directory; a failure aborts.
std::string ScratchFile(const char* name) {
    std::string dir = "/tmp/tw-bench-registry-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    return dir + "/" + name;
}

// All values sit under the one key "Big", named Value0 to Value(count − 1), each holding its own
// index.
tw::RegistryBatch ManyValues(int count) {
    tw::RegistryBatch batch;
    const tw::RegPath key = tw::RegPath::Root().Child("Big");
    for (int i = 0; i < count; ++i) batch.SetDword(key, "Value" + std::to_string(i), static_cast<uint32_t>(i));
    return batch;
}

// The keys are children of "Big", named Key0 to Key(count − 1).
tw::RegistryBatch ManyKeys(int count) {
    tw::RegistryBatch batch;
    const tw::RegPath key = tw::RegPath::Root().Child("Big");
    for (int i = 0; i < count; ++i) batch.CreateKey(key.Child("Key" + std::to_string(i)));
    return batch;
}

// Make chooses the batch, so one body measures both layouts.
template <tw::RegistryBatch (*Make)(int)>
void BM_Write(benchmark::State& state) {
    // The batch is built once, outside the loop, so only Apply is measured.
    const tw::RegistryBatch batch = Make(static_cast<int>(state.range(0)));
    const std::string file = ScratchFile("write.reg");
    for (auto _ : state) {
        state.PauseTiming();
        ::unlink(file.c_str());
        tw::RegistryStore store(file);
        state.ResumeTiming();
        if (!store.Apply(batch)) state.SkipWithError("write failed");
    }
    // Removes the whole directory that ScratchFile created, the file with it.
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
// Arg(100000) reaches Make through state.range(0).
BENCHMARK(BM_Write<ManyValues>)->Name("BM_WriteValuesInOneKey")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<ManyKeys>)->Name("BM_WriteSiblingKeys")->Arg(100000)->Unit(benchmark::kMillisecond);

template <tw::RegistryBatch (*Make)(int)>
void BM_Read(benchmark::State& state) {
    const std::string file = ScratchFile("read.reg");
    // The file is written once, untimed; each iteration measures only a fresh store reading it
    // back.
    if (!tw::RegistryStore(file).Apply(Make(static_cast<int>(state.range(0))))) state.SkipWithError("write failed");
    for (auto _ : state) {
        tw::RegistryStore store(file);
        // KeyExists on the root gives the loop a result to keep after the load.
        benchmark::DoNotOptimize(store.KeyExists(tw::RegPath::Root()));
    }
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}
BENCHMARK(BM_Read<ManyValues>)->Name("BM_ReadValuesInOneKey")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ManyKeys>)->Name("BM_ReadSiblingKeys")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
