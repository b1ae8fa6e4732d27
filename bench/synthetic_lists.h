/*
 * Builds M3U and DPL playlists in memory as UTF-16 text for benchmarks. M3u() and Dpl() add one
 * entry per channel from Name() and Address(), which draw through Pick() from the one engine the
 * object holds. Each draw moves that engine on, so a list depends on the seed and on the calls
 * made before it.
 */
#pragma once

#include <cstddef>
#include <random>
#include <string>

// Channel lists that look like real ones: Latin and Chinese names, some with
// commas, and stream addresses of 40 to 90 characters.
class SyntheticChannels {
  public:
    explicit SyntheticChannels(unsigned seed = 42) : rng_(seed) {}

    std::u16string Name() {
        static const char16_t* const kNames[] = {
            u"CCTV-1 综合", u"CCTV-5 体育", u"湖南卫视",   u"浙江卫视 HD", u"BBC News",
            u"Sport, Live", u"Cinema 4K",   u"凤凰中文台", u"Discovery",   u"新闻, 直播"};
        std::u16string name = kNames[Pick(std::size(kNames))];
        name += u' ';
        name += std::u16string(1, static_cast<char16_t>(u'0' + Pick(10)));
        name += static_cast<char16_t>(u'0' + Pick(10));
        return name;
    }

    std::u16string Address() {
        static const char16_t kChars[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
        std::u16string address = u"http://live.example-tv.net:8080/hls/";
        const std::size_t length = 40 + Pick(51);
        // Leaves room for the five characters of the suffix: with 60 drawn, the loop stops at 55
        // and the result has 60.
        while (address.size() + 5 < length) {
            // The array's size counts its closing null, which must not be drawn.
            address += kChars[Pick(std::size(kChars) - 1)];
        }
        address += u".m3u8";
        return address;
    }

    std::u16string M3u(std::size_t channels) {
        std::u16string text = u"#EXTM3U\r\n";
        for (std::size_t i = 0; i < channels; ++i) {
            text += u"#EXTINF:-1,";
            text += Name();
            text += u"\r\n";
            text += Address();
            text += u"\r\n";
        }
        return text;
    }

    std::u16string Dpl(std::size_t channels) {
        std::u16string text = u"DAUMPLAYLIST\r\nplayname=\r\n";
        for (std::size_t i = 1; i <= channels; ++i) {
            const std::u16string n = Number(i);
            text += n + u"*file*" + Address() + u"\r\n";
            text += n + u"*title*" + Name() + u"\r\n";
            text += n + u"*played*0\r\n";
        }
        return text;
    }

  private:
    std::size_t Pick(std::size_t n) {
        // Both bounds are inclusive, hence n - 1; n must be at least 1, as 0 would wrap round to
        // the largest value.
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

    static std::u16string Number(std::size_t n) {
        const std::string ascii = std::to_string(n);
        return std::u16string(ascii.begin(), ascii.end());
    }

    std::mt19937 rng_;
};
