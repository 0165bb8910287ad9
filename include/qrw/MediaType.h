// How a stream or a block of samples is described.
#pragma once

#include "qrw/Types.h"

/// Samples are interleaved by channel.
inline constexpr u32 QRW_FORMAT_INT16 = 0x02010000;
inline constexpr u32 QRW_FORMAT_FLOAT32 = 0x02010001;
/// A code is an audio format when its upper half is QRW_FORMAT_AUDIO.
inline constexpr u32 QRW_FORMAT_FAMILY_MASK = 0xFFFF0000;
inline constexpr u32 QRW_FORMAT_AUDIO = 0x02010000;

/// A channel mask has a bit for each speaker in bits 0 to 30. Bit 31 is a flag and no channel.
inline constexpr u32 QRW_CHANNELS_FLAG = 0x80000000;
inline constexpr u32 QRW_CHANNELS_STEREO = 0x80000003;
inline constexpr u32 QRW_CHANNELS_MONO = 0x80000004;
inline constexpr u32 QRW_SPEAKER_LOW_FREQUENCY = 0x8;
inline constexpr u32 QRW_MAX_CHANNELS = 31;

inline constexpr u32 QRW_MEDIAFLAG_RATE_FIXED = 0x1;
inline constexpr u32 QRW_MEDIAFLAG_LAYOUT_FIXED = 0x2;
inline constexpr u32 QRW_MEDIAFLAGS_FIXED = QRW_MEDIAFLAG_RATE_FIXED | QRW_MEDIAFLAG_LAYOUT_FIXED;

struct QRW_RANGE {
    i32 first;
    i32 last;
};

inline constexpr QRW_RANGE QRW_RANGE_ALL{0, 0x7FFFFFFF};

// The 64-bit fields are only four-byte aligned: copy them rather than bind a reference (std::min does) to them.
#pragma pack(push, 4)

struct QRW_AUDIOMEDIATYPE {
    u32 size;
    u32 format;
    i32 hostWords[3];      ///< 0, -1 and 0x7FFFFFFF in a negotiated type.
    QRW_RANGE range;       ///< Filled in by an associated object.
    u32 requesterWords[4]; ///< The requester's own. A result carries the first word of the entry that it answers.
    u32 flags;
    i32 sampleRate;
    i64 startFrame;
    i64 frameCount; ///< In a negotiation, the length of the whole content.
    u8 hostData[24];
    u32 channelMask;
};

#pragma pack(pop)

static_assert(sizeof(QRW_AUDIOMEDIATYPE) == 96 && offsetof(QRW_AUDIOMEDIATYPE, format) == 4 &&
              offsetof(QRW_AUDIOMEDIATYPE, hostWords) == 8 && offsetof(QRW_AUDIOMEDIATYPE, range) == 20 &&
              offsetof(QRW_AUDIOMEDIATYPE, requesterWords) == 28 && offsetof(QRW_AUDIOMEDIATYPE, flags) == 44 &&
              offsetof(QRW_AUDIOMEDIATYPE, sampleRate) == 48 && offsetof(QRW_AUDIOMEDIATYPE, startFrame) == 52 &&
              offsetof(QRW_AUDIOMEDIATYPE, frameCount) == 60 && offsetof(QRW_AUDIOMEDIATYPE, channelMask) == 92);
