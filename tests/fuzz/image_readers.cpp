// fuzz-link: dwr
// The image readers (.argb, TGA, BMP and a bitmap without its file header) and the mesh buffer record
// on arbitrary bytes. The first byte picks the reader; the rest, copied to a block of its exact size,
// is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_mesh.h"
#include "dwr/render/image_files.h"
#include "fuzz/bytes_stream.h"

namespace {

volatile uint32_t g_sink = 0;

// Every pixel of a read image is touched, so a short buffer shows.
void Touch(const DwrImageBase& image) {
  uint32_t sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) sum += image.GetPixel(x, y);
  DwrImage copy;
  if (copy.CopyFrom(image)) sum += copy.GetPixel(copy.GetWidth() - 1, copy.GetHeight() - 1);
  g_sink = sum;
}

void WriteSeed(const char* folder, const std::string& name, uint8_t kind, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
  out.put(static_cast<char>(kind));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    using namespace image_files;
    const std::vector<uint32_t> six = {0x80112233u, 0xFF445566u, 0x00778899u, 0x10AABBCCu, 0xFFDDEEFFu, 0x01020304u};
    WriteSeed(folder, "argb", 0, Argb(3, 2, six));
    WriteSeed(folder, "tga32", 1, Tga(3, 2, 32, false, six, 2, 0, 3));
    WriteSeed(folder, "tga24", 1, Tga(3, 2, 24, true, six));
    WriteSeed(folder, "bmp24", 2, Bmp(3, 2, 24, false, six));
    WriteSeed(folder, "bmp8", 2, Bmp(3, 2, 8, true, {0, 1, 2, 3, 2, 1}, {1, 2, 3, 4}));
    WriteSeed(folder, "bmp1", 2, Bmp(9, 2, 1, false, std::vector<uint32_t>(18, 1), {0, 0xFFFFFF}));
    WriteSeed(folder, "bmp32", 2, Bmp(3, 2, 32, false, six, {}, 3));
    WriteSeed(folder, "bmp24down", 2, Bmp(3, 2, 24, true, six));
    const std::vector<uint32_t> ramp = {0, 1, 2, 3, 4, 5};
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    std::vector<uint8_t> full = Bmp(3, 2, 8, true, ramp, grey);
    DwrStoreLE32(full.data() + 14 + 32, 0);  // no colour count: the whole table
    WriteSeed(folder, "bmp8full", 2, full);
    // 16 bits with 5-6-5 masks (the builder writes 32-bit rows: this one is laid out here).
    std::vector<uint8_t> b16;
    Put16(b16, 0x4D42), Put32(b16, 14 + 52 + 8), Put32(b16, 0), Put32(b16, 14 + 52);
    Put32(b16, 40), Put32(b16, 2), Put32(b16, 2), Put16(b16, 1), Put16(b16, 16), Put32(b16, 3), Put32(b16, 8);
    Put32(b16, 0), Put32(b16, 0), Put32(b16, 0), Put32(b16, 0);
    Put32(b16, 0xF800), Put32(b16, 0x07E0), Put32(b16, 0x001F);
    for (uint16_t p : {0xF800, 0x07E0, 0, 0, 0x001F, 0xFFFF, 0, 0}) Put16(b16, p);
    WriteSeed(folder, "bmp16", 2, b16);
    // The same layouts as resources: the header without the file header.
    auto dib = [&](const char* name, const std::vector<uint8_t>& file) {
      WriteSeed(folder, name, 3, std::vector<uint8_t>(file.begin() + 14, file.end()));
    };
    dib("dib4", Bmp(3, 2, 4, false, {0, 1, 2, 3, 2, 1}, {1, 2, 3, 4}));
    dib("dib1", Bmp(9, 2, 1, true, std::vector<uint32_t>(18, 1), {0, 0xFFFFFF}));
    dib("dib8full", full);
    dib("dib24", Bmp(3, 2, 24, false, six));
    dib("dib32", Bmp(3, 2, 32, true, six, {}, 3));
    dib("dib16", b16);
    WriteSeed(folder, "tga24id", 1, Tga(3, 2, 24, false, six, 2, 0, 5));
    std::vector<uint8_t> mesh;
    Put32(mesh, 12), Put32(mesh, 3), Put16(mesh, 0), Put16(mesh, 1), Put16(mesh, 2), Put32(mesh, 3);
    for (int i = 0; i < 9; ++i) Put32(mesh, 0x3F800000u);
    WriteSeed(folder, "mesh", 4, mesh);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;  // small files: a 1-bit bitmap still has 512 K pixels
  const std::vector<uint8_t> file(data + 1, data + size);
  const uint8_t* p = file.empty() ? nullptr : file.data();
  switch (data[0] % 5) {
    case 0: {
      DwrArgbImage image;
      if (image.ReadArgb(p, file.size(), "fuzz.argb")) Touch(image);
      break;
    }
    case 1: {
      DwrTgaImage image;
      if (image.ReadTga(p, file.size(), "fuzz.tga")) Touch(image);
      break;
    }
    case 2: {
      DwrDibImage image;
      if (image.ReadBmp(p, file.size(), "fuzz.bmp")) Touch(image);
      break;
    }
    case 3: {
      DwrRegisterImageResource("fuzz", file);
      DwrDibImage image;
      if (image.LoadResource(nullptr, "fuzz")) Touch(image);
      break;
    }
    default: {
      BytesStream stream(p, file.size());
      DwrMesh mesh;
      if (mesh.Read(stream)) {
        uint32_t sum = 0;
        for (int i = 0; i < mesh.GetIndexCount(); ++i) sum += mesh.GetIndices()[i];
        if (mesh.GetVertexCount()) sum += mesh.GetVertices()[size_t(mesh.GetVertexCount()) * size_t(mesh.GetStride()) - 1];
        g_sink = sum;
      }
      break;
    }
  }
  return 0;
}
