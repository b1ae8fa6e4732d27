#pragma once

#include <string_view>

// Conversions that every window must show alike, byte for byte: each
// window's tests run them through its own controls.
struct WindowCase {
    const char* name;
    std::string_view source;  // UTF-8, as typed or pasted
    int target;               // the format choice's item
    std::string_view result;  // UTF-8, the result pane afterwards
    std::string_view box;     // UTF-8, the one box shown, if any
};

inline constexpr WindowCase kWindowCases[] = {
    {"M3U with Chinese names to DPL",
     "#EXTM3U\r\n#EXTINF:-1,CCTV-1 综合\r\nhttp://a/1\r\n#EXTINF:-1,湖南卫视\r\nrtmp://b/2\r\n", 2,
     "DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*CCTV-1 综合\r\n1*played*0\r\n"
     "2*file*rtmp://b/2\r\n2*title*湖南卫视\r\n2*played*0\r\n",
     ""},
    {"DPL with lone LF breaks to TXT",
     "DAUMPLAYLIST\n1*file*http://a/1\n1*title*凤凰 中文\n1*played*0\n", 0,
     "凤凰 中文,http://a/1\r\n", ""},
    {"TXT to anything", "CCTV-1,http://a/1\r\n", 2, "",
     "精确读取没有转换出频道；扩展读取可以读出 1 个频道：在源列表的右键菜单中勾选“扩展读取（M3U "
     "属性、TXT 源）”后再转换。"},
};
