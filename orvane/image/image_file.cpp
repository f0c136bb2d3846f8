// SPDX-License-Identifier: MIT
#include "orvane/image/image_file.h"

#include <objbase.h>
#include <wincodec.h>

#include <new>

#include "orvane/image/wic_session.h"

namespace orvane {
namespace {

// 32bpp BGRA, straight alpha: the pixels are premultiplied here, with the
// library's rounding, not the converter's.
const GUID kStraightBgra = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};

// Owns one reference to a COM object.
template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (object_) object_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    Interface** out() { return &object_; }
    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }

private:
    Interface* object_ = nullptr;
};

HRESULT OpenDecoder(IWICImagingFactory* factory, const EncodedImage& source, IWICBitmapDecoder** decoder)
{
    if (source.path) {
        return factory->CreateDecoderFromFilename(source.path, nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder);
    }
    ComRef<IWICStream> stream;
    HRESULT result = factory->CreateStream(stream.out());
    // The stream only reads the block; its interface is not const-correct.
    if (SUCCEEDED(result)) result = stream->InitializeFromMemory(const_cast<BYTE*>(source.data), source.size);
    if (SUCCEEDED(result)) {
        result = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder);
    }
    return result;
}

// The first frame's pixels, straight BGRA, into a new image in *out.
HRESULT DecodeFirstFrame(IWICImagingFactory* factory, const EncodedImage& source, LayeredImage* out)
{
    ComRef<IWICBitmapDecoder> decoder;
    HRESULT result = OpenDecoder(factory, source, decoder.out());
    if (FAILED(result)) return result;
    ComRef<IWICBitmapFrameDecode> frame;
    result = decoder->GetFrame(0, frame.out());
    if (FAILED(result)) return result;
    UINT width = 0, height = 0;
    result = frame->GetSize(&width, &height);
    if (FAILED(result)) return result;
    if (width == 0 || height == 0) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    // Rows and the whole picture must fit in 32 signed bits (LayeredImage
    // refuses more); checked here too, before any UINT arithmetic can wrap.
    if (width > INT32_MAX / 4 || uint64_t{width} * 4 * height > INT32_MAX) return E_OUTOFMEMORY;

    ComRef<IWICFormatConverter> converter;
    result = factory->CreateFormatConverter(converter.out());
    if (SUCCEEDED(result)) {
        result = converter->Initialize(frame.get(), kStraightBgra, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeCustom);
    }
    if (FAILED(result)) return result;

    out->Create(nullptr, 32, static_cast<int>(width), static_cast<int>(height));
    if (!out->bits) return E_OUTOFMEMORY;
    const UINT stride = static_cast<UINT>(out->stride);
    return converter->CopyPixels(nullptr, stride, stride * height, out->bits);
}

}  // namespace

DWORD ErrorFromHresult(HRESULT result)
{
    if (result == E_OUTOFMEMORY) return ERROR_NOT_ENOUGH_MEMORY;
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return HRESULT_CODE(result);
    return static_cast<DWORD>(result);
}

LayeredImage* DecodeImage(const EncodedImage& source, DWORD* error)
{
    LayeredImage* image = new (std::nothrow) LayeredImage;
    if (!image) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    HRESULT result;
    {
        // Every COM object is gone before the session ends.
        const WicSession session;
        result = session.status();
        if (SUCCEEDED(result)) result = DecodeFirstFrame(session.factory(), source, image);
    }
    if (FAILED(result)) {
        delete image;
        *error = ErrorFromHresult(result);
        return nullptr;
    }
    return image;
}

}  // namespace orvane
