#include "util/EncodingDetect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "util/LocaleText.h"
#include "util/Utf.h"

namespace util {
namespace {

// What a character says about the encoding its bytes were decoded by.
enum class CharKind : std::uint8_t {
    Ascii,
    FrequentHan,     // among the most frequent characters of Chinese or Japanese text
    CommonHan,       // in the first level of GB 2312, Big5's frequent block or JIS level 1
    RareHan,         // any other ideograph
    Kana,            // hiragana, katakana
    FrequentHangul,  // among the most frequent syllables of Korean text
    CommonHangul,    // in the 2,350 syllables of KS X 1001
    RareHangul,      // any other syllable
    CjkPunctuation,  // ideographic punctuation, full-width forms
    Punctuation,     // quotation marks, dashes, ellipsis, middle dot, euro sign
    LatinLetter,     // the letters of Latin-1 and Windows-1252
    LatinSymbol,     // the signs of Latin-1 (no-break space to inverted question mark)
    Control,         // C0 controls but tab, CR and LF; C1 controls; private use; noncharacters
    HalfwidthKana,
    Other,  // other scripts, box drawing, mathematical signs, ...
};

// The most frequent characters of running text: in simplified Chinese, the same in their
// traditional forms, a few of Japanese's own forms, and the most frequent Korean syllables.
constexpr std::u16string_view kFrequentSimplified = u"的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你"
                                                    u"对生能而子那得于着下自之年过发后作里用道行所然家种事成方"
                                                    u"多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本"
                                                    u"前开但因只从想实日军者意无力它与长把机十民第公此已工使情"
                                                    u"明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相"
                                                    u"见被利什二等产或新己制身果加西斯月话合回特代内信表化老给"
                                                    u"世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几口"
                                                    u"认条平系气题活尔更别打女变四神总何电数安少报才结反受目太"
                                                    u"量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空"
                                                    u"决治展马科司五基眼书非则听白却界达光放强即像难且权思王象"
                                                    u"完设式色路记南品住告类求据程北边死张该交规万取拉格望觉术领共确传"
                                                    u"师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济"
                                                    u"车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗"
                                                    u"字爱击流备兵连调深商算质团集百需价花党华城石级整府离况亚"
                                                    u"请技际约示复病息究线似官火断精满支视消越器容照须九增研写称企八功"
                                                    u"吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图念六引历"
                                                    u"首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房"
                                                    u"半节土投某案黑维革划敌致陈律足态护七兴派孩验责营星够章音"
                                                    u"跟志底站严巴例防族供效续施留讲型料终答紧黄绝奇察母京段依批群项故"
                                                    u"按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值"
                                                    u"仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹"
                                                    u"校苦创假久错承印晚兰试股拿脑预谁益阳若哪微尼继送急血惊伤"
                                                    u"素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳欢雷警获模充负云"
                                                    u"停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担"
                                                    u"州静退既衣您宗积余痛检差富灵协角占配征修皮挥胜降阶审沉坚善妈刘读"
                                                    u"啊超免压银买皇养伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控"
                                                    u"税左右份穿艺背阵草脚概恶块顿敢守酒岛托央户烈洋哥索胡款靠评版宝座"
                                                    u"释景顾弟登货互付伯慢欧换闻危忙核暗姐介坏讨丽良序升监临亮"
                                                    u"露永呼味野架域沙掉括舰鱼杂误湾吉减编楚肯测败屋跑梦散温困剑渐封救"
                                                    u"贵枪缺楼县尚毫移娘朋画班智亦耳恩短掌恐遗固席松秘谢鲁遇康"
                                                    u"虑幸均销钟诗藏赶剧票损忽巨炮旧端探湖录叶春乡附吸予礼港雨呀板庭妇"
                                                    u"归睛饭额含顺输摇招婚脱补谓督毒油疗旅泽材灭逐莫笔亡鲜词圣"
                                                    u"择寻厂睡博勒烟授诺伦岸奥唐卖俄炸载洛健堂旁宫喝借君禁阴园谋宋避抓"
                                                    u"荣姑孙逃牙束跳顶玉镇雪午练迫爷篇肉嘴馆遍凡础洞卷坦牛宁纸"
                                                    u"诸训私庄祖丝翻暴森塔默握戏隐熟骨访弱蒙歌店鬼软典欲萨伙遭盘爸扩盖"
                                                    u"弄雄稳忘亿刺拥徒姆杨齐赛趣曲刀床迎冰虚玩析窗醒妻透购替塞"
                                                    u"努休虎扬途侵刑绿兄迅套贸毕唯谷轮库迹尤竞街促延震弃甲伟麻川申缓潜"
                                                    u"闪售灯针哲络抵朱埃抱鼓植纯夏忍页杰筑折郑贝尊吴秀混臣雅振"
                                                    u"染盛怒舞圆搞狂措姓残秋培迷诚宽宇猛摆梅毁伸摩盟末乃悲拍丁赵硬麦蒋"
                                                    u"操耶阻订彩抽赞魔纷沿喊违妹浪汇币丰蓝殊献桌啦瓦莱援译夺汽"
                                                    u"烧距裁偏符勇触课敬哭懂墙袭召罚侠厅拜巧侧韩冒债曼融惯享戴童犹乘挂"
                                                    u"奖绍厚纵障讯涉彻刊丈爆乌役描洗玛患妙镜唱烦签仙彼弗症仿倾"
                                                    u"牌陷鸟轰咱菜闭奋庆撤泪茶疾缘播朗杜奶季丹狗尾仪偷奔珠虫驻孔宜艾桥"
                                                    u"淡翼恨繁寒伴叹旦愈潮粮缩罢聚径恰挑袋灰捕徐珍幕映裂泰隔启"
                                                    u"尸姿";
constexpr std::u16string_view kFrequentTraditional = u"的一是不了在人有我他這個們中來上大為和國地到以說時要就出會可也你"
                                                     u"對生能而子那得於著下自之年過發後作里用道行所然家種事成方"
                                                     u"多經麼去法學如都同現當沒動面起看定天分還進好小部其些主樣理心她本"
                                                     u"前開但因只從想實日軍者意無力它與長把機十民第公此已工使情"
                                                     u"明性知全三又關點正業外將兩高間由問很最重並物手應戰向頭文體政美相"
                                                     u"見被利什二等產或新己制身果加西斯月話合回特代內信表化老給"
                                                     u"世位次度門任常先海通教兒原東聲提立及比員解水名真論處走義各入幾口"
                                                     u"認條平系氣題活爾更別打女變四神總何電數安少報才結反受目太"
                                                     u"量再感建務做接必場件計管期市直德資命山金指克許統區保至隊形社便空"
                                                     u"決治展馬科司五基眼書非則聽白卻界達光放強即像難且權思王象"
                                                     u"完設式色路記南品住告類求據程北邊死張該交規萬取拉格望覺術領共確傳"
                                                     u"師觀清今切院讓識候帶導爭運笑飛風步改收根乾造言聯持組每濟"
                                                     u"車親極林服快辦議往元英士證近失轉夫令准布始怎呢存未遠叫台單影具羅"
                                                     u"字愛擊流備兵連調深商算質團集百需價花黨華城石級整府離況亞"
                                                     u"請技際約示復病息究線似官火斷精滿支視消越器容照須九增研寫稱企八功"
                                                     u"嗎包片史委乎查輕易早曾除農找裝廣顯吧阿李標談吃圖念六引歷"
                                                     u"首醫局突專費號盡另周較注語僅考落青隨選列武紅響雖推勢參希古眾構房"
                                                     u"半節土投某案黑維革划敵致陳律足態護七興派孩驗責營星夠章音"
                                                     u"跟志底站嚴巴例防族供效續施留講型料終答緊黃絕奇察母京段依批群項故"
                                                     u"按河米圍江織害鬥雙境客紀採舉殺攻父蘇密低朝友訴止細願千值"
                                                     u"仍男錢破網熱助倒育屬坐帝限船臉職速刻樂否剛威毛狀率甚獨球般普怕彈"
                                                     u"校苦創假久錯承印晚蘭試股拿腦預誰益陽若哪微尼繼送急血驚傷"
                                                     u"素藥適波夜省初喜衛源食險待述陸習置居勞財環排福納歡雷警獲模充負雲"
                                                     u"停木游龍樹疑層冷洲衝射略範竟句室異激漢村哈策演簡卡罪判擔"
                                                     u"州靜退既衣您宗積余痛檢差富靈協角佔配徵修皮揮勝降階審沈堅善媽劉讀"
                                                     u"啊超免壓銀買皇養伊懷執副亂抗犯追幫宣佛歲航優怪香田鐵控稅"
                                                     u"左右份穿藝背陣草腳概惡塊頓敢守酒島托央戶烈洋哥索胡款靠評版寶座釋"
                                                     u"景顧弟登貨互付伯慢歐換聞危忙核暗姐介壞討麗良序升監臨亮露"
                                                     u"永呼味野架域沙掉括艦魚雜誤灣吉減編楚肯測敗屋跑夢散溫困劍漸封救貴"
                                                     u"槍缺樓縣尚毫移娘朋畫班智亦耳恩短掌恐遺固席松秘謝魯遇康慮"
                                                     u"幸均銷鐘詩藏趕劇票損忽巨炮舊端探湖錄葉春鄉附吸予禮港雨呀板庭婦歸"
                                                     u"睛飯額含順輸搖招婚脫補謂督毒油療旅澤材滅逐莫筆亡鮮詞聖擇"
                                                     u"尋廠睡博勒煙授諾倫岸奧唐賣俄炸載洛健堂旁宮喝借君禁陰園謀宋避抓榮"
                                                     u"姑孫逃牙束跳頂玉鎮雪午練迫爺篇肉嘴館遍凡礎洞卷坦牛寧紙諸"
                                                     u"訓私莊祖絲翻暴森塔默握戲隱熟骨訪弱蒙歌店鬼軟典欲薩伙遭盤爸擴蓋弄"
                                                     u"雄穩忘億刺擁徒姆楊齊賽趣曲刀床迎冰虛玩析窗醒妻透購替塞努"
                                                     u"休虎揚途侵刑綠兄迅套貿畢唯谷輪庫跡尤競街促延震棄甲偉麻川申緩潛閃"
                                                     u"售燈針哲絡抵朱埃抱鼓植純夏忍頁傑築折鄭貝尊吳秀混臣雅振染"
                                                     u"盛怒舞圓搞狂措姓殘秋培迷誠寬宇猛擺梅毀伸摩盟末乃悲拍丁趙硬麥蔣操"
                                                     u"耶阻訂彩抽贊魔紛沿喊違妹浪匯幣豐藍殊獻桌啦瓦萊援譯奪汽燒"
                                                     u"距裁偏符勇觸課敬哭懂牆襲召罰俠廳拜巧側韓冒債曼融慣享戴童猶乘掛獎"
                                                     u"紹厚縱障訊涉徹刊丈爆烏役描洗瑪患妙鏡唱煩簽仙彼弗症仿傾牌"
                                                     u"陷鳥轟咱菜閉奮慶撤淚茶疾緣播朗杜奶季丹狗尾儀偷奔珠蟲駐孔宜艾橋淡"
                                                     u"翼恨繁寒伴嘆旦愈潮糧縮罷聚徑恰挑袋灰捕徐珍幕映裂泰隔啓屍"
                                                     u"姿";
constexpr std::u16string_view kFrequentJapanese = u"気読駅楽様歳売図広続県円働払戻浅沢単変転関済経営説総発勉込頼々";
constexpr std::u16string_view kFrequentHangul = u"이다는의에가을고하지서기로를한도사나시어대리자아수보정인구게요해일그"
                                                u"것국면부들있상전주우만원거제모내여성조소과라장회되니"
                                                u"무방습까적문말비스경신연학오마동미세유용간업실저치관물위명통개터금선"
                                                u"발중민체현결분으계속두러너와당생날네때없었같람또더알"
                                                u"운진심행목드음감곳표점했많번든좋께셨씨안울엇왜할합된던될겠";

// The weight of each kind in a decoded text's score, as a rough log-likelihood: the characters of
// real text score high, the accidents of a wrong decoding low. A Latin letter counts only within a
// word (beside an ASCII letter), as accented letters stand in Western European text; runs of them
// are what text in a double-byte encoding looks like when read one byte at a time.
int Weight(CharKind kind)
{
    switch (kind) {
    case CharKind::Ascii: return 0;
    case CharKind::FrequentHan: return 6;
    case CharKind::CommonHan: return 1;
    case CharKind::RareHan: return -3;
    case CharKind::Kana: return 5;
    case CharKind::FrequentHangul: return 6;
    case CharKind::CommonHangul: return 3;
    case CharKind::RareHangul: return -4;
    case CharKind::CjkPunctuation: return 3;
    case CharKind::Punctuation: return 2;
    case CharKind::LatinLetter: return 4;
    case CharKind::LatinSymbol: return 1;
    case CharKind::Control: return -12;
    case CharKind::HalfwidthKana: return -2;
    case CharKind::Other: return -3;
    }
    return 0;
}
constexpr int kOneLetterWord = 1;
constexpr int kLoneLatinLetters = -2;

bool Within(char32_t c, char32_t low, char32_t high)
{
    return c >= low && c <= high;
}

// Every two-byte sequence of a block of an encoding, decoded: the characters that block holds.
template <class F>
void ForEachInBlock(Encoding encoding, unsigned leadLow, unsigned leadHigh, unsigned trailLow, unsigned trailHigh,
                    F&& f)
{
    for (unsigned lead = leadLow; lead <= leadHigh; ++lead)
        for (unsigned trail = trailLow; trail <= trailHigh; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string c = Decode(std::string_view(pair, 2), encoding);
            if (c.size() == 1)
                f(c[0]);
        }
}

// The language an encoding serves, whose text its decoding must look like.
enum class Language : std::uint8_t { Simplified, Traditional, Japanese, Korean, Any };
constexpr std::size_t kLanguages = 5;

Language LanguageOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::CodePage936:
    case Encoding::Gb18030: return Language::Simplified;
    case Encoding::Big5: return Language::Traditional;
    case Encoding::ShiftJis: return Language::Japanese;
    case Encoding::EucKr: return Language::Korean;
    default: return Language::Any;
    }
}

// The kind of every character of the Basic Multilingual Plane for each language: an ideograph is
// common in Chinese when GB 2312's first level holds it, in Taiwan when Big5's frequent block
// does, and so on; in text of any language when any of them does.
class CharKinds {
public:
    CharKinds()
    {
        for (auto& kinds : m_kinds) {
            kinds.resize(0x10000);
            for (char32_t c = 0; c < 0x10000; ++c)
                kinds[c] = Initial(c);
        }
        const auto mark = [this](std::initializer_list<Language> languages, CharKind kind) {
            return [this, languages, kind](char16_t c) {
                for (const Language language : languages)
                    m_kinds[static_cast<std::size_t>(language)][c] = kind;
            };
        };
        using enum Language;
        // The frequently used blocks of the national standards, as their own encodings lay them out.
        ForEachInBlock(Encoding::CodePage936, 0xB0, 0xD7, 0xA1, 0xFE, mark({Simplified, Any}, CharKind::CommonHan));
        ForEachInBlock(Encoding::Big5, 0xA4, 0xC6, 0x40, 0xFE, mark({Traditional, Any}, CharKind::CommonHan));
        ForEachInBlock(Encoding::ShiftJis, 0x88, 0x98, 0x40, 0xFC, mark({Japanese, Any}, CharKind::CommonHan));
        ForEachInBlock(Encoding::EucKr, 0xB0, 0xC8, 0xA1, 0xFE, mark({Korean, Any}, CharKind::CommonHangul));
        for (const char16_t c : kFrequentSimplified)
            mark({Simplified, Japanese, Any}, CharKind::FrequentHan)(c);
        for (const char16_t c : kFrequentTraditional)
            mark({Traditional, Japanese, Any}, CharKind::FrequentHan)(c);
        for (const char16_t c : kFrequentJapanese)
            mark({Japanese, Any}, CharKind::FrequentHan)(c);
        for (const char16_t c : kFrequentHangul)
            mark({Korean, Any}, CharKind::FrequentHangul)(c);
    }

    CharKind Of(Language language, char16_t c) const { return m_kinds[static_cast<std::size_t>(language)][c]; }

private:
    static CharKind Initial(char32_t c)
    {
        if (c < 0x80)
            return c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n' ? CharKind::Control : CharKind::Ascii;
        if (c < 0xA0)
            return CharKind::Control;
        if (c < 0xC0)
            return c == 0xB7 ? CharKind::Punctuation : CharKind::LatinSymbol;
        if (c <= 0xFF)
            return c == 0xD7 || c == 0xF7 ? CharKind::LatinSymbol : CharKind::LatinLetter;
        // The letters Windows-1252 adds in 80..9F.
        if (c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E ||
            c == 0x192)
            return CharKind::LatinLetter;
        if (Within(c, 0x2010, 0x2027) || Within(c, 0x2030, 0x203A) || c == 0x20AC || c == 0x2122 || c == 0x2C6 ||
            c == 0x2DC)
            return CharKind::Punctuation;
        if (Within(c, 0x3000, 0x303F) || Within(c, 0xFF01, 0xFF60) || Within(c, 0xFFE0, 0xFFE6))
            return CharKind::CjkPunctuation;
        if (Within(c, 0x3041, 0x30FF))
            return CharKind::Kana;
        if (Within(c, 0xFF61, 0xFF9F))
            return CharKind::HalfwidthKana;
        if (Within(c, 0x4E00, 0x9FFF) || Within(c, 0x3400, 0x4DBF) || Within(c, 0xF900, 0xFAFF))
            return CharKind::RareHan;
        if (Within(c, 0xAC00, 0xD7A3))
            return CharKind::RareHangul;
        if (Within(c, 0xE000, 0xF8FF) || Within(c, 0xFDD0, 0xFDEF) || c >= 0xFFFE || IsSurrogate(c))
            return CharKind::Control;
        return CharKind::Other;
    }

    std::array<std::vector<CharKind>, kLanguages> m_kinds;
};

const CharKinds& Kinds()
{
    static const CharKinds kinds;
    return kinds;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// How plausible text is as running text of the language, summed over its characters.
long Plausibility(std::u16string_view text, Language language)
{
    const CharKinds& kinds = Kinds();
    long score = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CharKind kind = kinds.Of(language, text[i]);
        if (kind != CharKind::LatinLetter) {
            score += Weight(kind);
            ++i;
            continue;
        }
        // A run of accented letters counts within a word (beside an ASCII letter) or as a word of
        // one letter ("à"); longer runs on their own are how double-byte text reads byte by byte.
        std::size_t end = i;
        while (end < text.size() && kinds.Of(language, text[end]) == CharKind::LatinLetter)
            ++end;
        const bool inWord = (i > 0 && IsAsciiLetter(text[i - 1])) || (end < text.size() && IsAsciiLetter(text[end]));
        const long each = inWord ? Weight(kind) : end - i == 1 ? kOneLetterWord : kLoneLatinLetters;
        score += each * static_cast<long>(end - i);
        i = end;
    }
    return score;
}

// The encodings ranked, in the order that breaks ties: code page 936 (the program's default),
// GB18030, and the user's locale's encoding moved up after them.
std::vector<Encoding> Candidates()
{
    std::vector<Encoding> order = {Encoding::CodePage936, Encoding::Gb18030, Encoding::Big5,
                                   Encoding::ShiftJis,    Encoding::EucKr,   Encoding::Windows1252,
                                   Encoding::Latin1,      Encoding::Utf16LE, Encoding::Utf16BE};
    if (const std::optional<Encoding> user = UserLocaleEncoding()) {
        const auto at = std::find(order.begin(), order.end(), *user);
        if (at != order.end() && at - order.begin() > 2)
            std::rotate(order.begin() + 2, at, at + 1);
    }
    return order;
}

bool IsUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

// A byte that is no part of a multi-byte character in any of the legacy encodings (GB18030's
// four-byte sequences have digits in them): a place to cut their bytes.
bool IsCutByte(char byte)
{
    return static_cast<unsigned char>(byte) < 0x30;
}

constexpr std::size_t kSampleBytes = std::size_t{64} << 10;
constexpr std::size_t kCutSearch = 1024;

// The bytes that are ranked: 64 KB from the first byte beyond ASCII (or from the start when it
// comes early), cut at bytes that end characters where such a byte is near.
std::string_view Sample(std::string_view bytes, std::size_t firstHigh)
{
    std::size_t start = firstHigh < kSampleBytes ? 0 : firstHigh;
    for (std::size_t back = 0; start > 0 && back < kCutSearch && !IsCutByte(bytes[start - 1]); ++back)
        --start;
    start &= ~std::size_t{1};  // UTF-16 units start at even offsets
    std::size_t end = std::min(bytes.size(), start + kSampleBytes);
    if (end < bytes.size()) {
        for (std::size_t back = 0; back < kCutSearch && end > start + 1; ++back)
            if (IsCutByte(bytes[end - 1]))
                break;
            else
                --end;
        if (!IsCutByte(bytes[end - 1]))
            end = std::min(bytes.size(), start + kSampleBytes);
    }
    return bytes.substr(start, end - start);
}

// The sample's text in encoding; when the sample is cut from longer bytes, a character cut at its
// end is left out.
std::optional<std::u16string> DecodeSample(std::string_view sample, bool cut, Encoding encoding)
{
    if (IsUtf16(encoding))
        sample = sample.substr(0, sample.size() & ~std::size_t{1});
    for (std::size_t drop = 0; drop <= (cut ? 3u : 0u) && drop < sample.size(); ++drop) {
        std::u16string text;
        if (AppendDecoded(sample.substr(0, sample.size() - drop), encoding, text))
            return text;
    }
    return std::nullopt;
}

// True when all of bytes decode in encoding; checked a megabyte at a time.
bool DecodesWhole(std::string_view bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return IsUtf8(bytes);
    if (IsUtf16(encoding)) {
        std::u16string text;
        return bytes.size() % 2 == 0 && AppendDecoded(bytes, encoding, text);
    }
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::u16string text;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = std::min(bytes.size(), start + kPiece);
        while (end < bytes.size() && !IsCutByte(bytes[end - 1]))
            ++end;
        // A NUL ends what one decoding takes: each part between them is checked on its own.
        for (std::size_t part = start; part < end;) {
            const std::size_t nul = std::min(end, static_cast<std::size_t>(bytes.substr(0, end).find('\0', part)));
            text.clear();
            if (nul > part && !AppendDecoded(bytes.substr(part, nul - part), encoding, text))
                return false;
            part = nul + 1;
        }
        start = end;
    }
    return true;
}

// UTF-16 by its zero bytes: ASCII and Latin-1 characters put a zero byte at one side of their
// unit. The side with at least three times the zeros of the other and one zero in 32 bytes.
std::optional<Encoding> Utf16ByZeros(std::string_view sample)
{
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
        evenZeros += sample[i] == '\0';
        oddZeros += sample[i + 1] == '\0';
    }
    const std::size_t zeros = std::max(evenZeros, oddZeros);
    if (zeros == 0 || zeros * 32 < sample.size() || zeros < 3 * std::min(evenZeros, oddZeros))
        return std::nullopt;
    return oddZeros > evenZeros ? Encoding::Utf16LE : Encoding::Utf16BE;
}

// True when two zero bytes make one UTF-16 unit: U+0000 is in no text, so these are data.
bool HasZeroUnit(std::string_view sample)
{
    for (std::size_t i = 0; i + 1 < sample.size(); i += 2)
        if (sample[i] == '\0' && sample[i + 1] == '\0')
            return true;
    return false;
}

// A confidence from a margin of plausibility: 10 points over the next candidate give one half.
int ConfidenceOf(long margin)
{
    if (margin <= 0)
        return 0;
    return static_cast<int>(100 * margin / (margin + 10));
}

// The plausibility of each character that UTF-16 without zero bytes needs on the average.
constexpr long kUtf16WithoutZerosPerChar = 3;

// Below this a guess is a tie: a margin of less than 3, a character's worth.
constexpr int kTieConfidence = 23;

struct Ranked {
    Encoding encoding;
    long score;
    std::size_t order;
    std::u16string text;
};

}  // namespace

std::optional<Encoding> UserLocaleEncoding()
{
    static const std::optional<Encoding> encoding = FindEncoding(UserCodeset());
    return encoding;
}

DetectedEncoding DetectEncoding(std::string_view bytes)
{
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kUtf8Mark))
        return {Encoding::Utf8, 100, kUtf8Mark.size(), {}};
    if (bytes.starts_with("\xFF\xFE"))
        return {Encoding::Utf16LE, 100, 2, {}};
    if (bytes.starts_with("\xFE\xFF"))
        return {Encoding::Utf16BE, 100, 2, {}};

    const auto high = std::find_if(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; });
    const auto firstHigh = static_cast<std::size_t>(high - bytes.begin());
    const std::string_view sample = Sample(bytes, firstHigh);
    const bool cut = sample.size() < bytes.size();
    const bool zeroBytes = sample.find('\0') != std::string_view::npos;

    if (zeroBytes && bytes.size() % 2 == 0 && !HasZeroUnit(sample)) {
        // Zero bytes: UTF-16, when the text reads as text. Which order of bytes is told by the
        // text too, as an ideograph such as U+4E00 puts its zero byte on the other side.
        const std::optional<Encoding> bySide = Utf16ByZeros(sample);
        std::optional<Encoding> best;
        long bestScore = 0;
        long otherScore = 0;
        for (const Encoding encoding : {Encoding::Utf16LE, Encoding::Utf16BE}) {
            const std::optional<std::u16string> text = DecodeSample(sample, cut, encoding);
            if (!text)
                continue;
            const long score = Plausibility(*text, Language::Any);
            if (!best || score > bestScore || (score == bestScore && bySide == encoding)) {
                otherScore = best ? bestScore : score - 100;
                best = encoding;
                bestScore = score;
            } else {
                otherScore = score;
            }
        }
        if (best && (bySide || bestScore > 0) && DecodesWhole(bytes, *best))
            return {*best, bySide == best ? 100 : ConfidenceOf(bestScore - otherScore), 0, {}};
    }
    if (high == bytes.end())
        return {Encoding::CodePage936, 100, 0, {}};  // ASCII reads the same in every encoding here
    // The sample up to its last ASCII byte (which ends any sequence) settles most files at once.
    std::size_t headEnd = sample.size();
    while (headEnd > 0 && (sample[headEnd - 1] & 0x80) != 0)
        --headEnd;
    if (IsUtf8(sample.substr(0, headEnd)) && IsUtf8(bytes))
        return {Encoding::Utf8, 100, 0, {}};
    const std::string_view head = sample.substr(0, headEnd > 0 ? headEnd : sample.size());
    // UTF-8 but for a few stray bytes: the sample first, so that a legacy file is not walked
    // whole; then all of it, as a file may turn to another encoding after its start.
    if (const Utf8Faults inSample = CountUtf8Faults(head); inSample.count == 0 || IsMostlyUtf8(inSample))
        if (const Utf8Faults faults = CountUtf8Faults(bytes); IsMostlyUtf8(faults))
            return {Encoding::Utf8, kMostlyUtf8Confidence, 0, faults};

    // Ranked by plausibility.
    std::vector<Ranked> ranked;
    const std::vector<Encoding> candidates = Candidates();
    for (std::size_t order = 0; order < candidates.size(); ++order) {
        const Encoding encoding = candidates[order];
        if (zeroBytes || (IsUtf16(encoding) && bytes.size() % 2 != 0))
            continue;  // with zero bytes only UTF-16 could be text, and it was not
        std::optional<std::u16string> text = DecodeSample(sample, cut, encoding);
        if (!text)
            continue;
        const long score = Plausibility(*text, LanguageOf(encoding));
        // UTF-16 without a single zero byte has no ASCII at all: only text all of whose
        // characters are frequent ones of the CJK languages reads that way.
        if (IsUtf16(encoding) && score < kUtf16WithoutZerosPerChar * static_cast<long>(text->size()))
            continue;
        ranked.push_back({encoding, score, order, std::move(*text)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.score != b.score ? a.score > b.score : a.order < b.order;
    });

    // The best candidate that decodes the whole; its margin over the next that reads differently.
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (!DecodesWhole(bytes, ranked[i].encoding))
            continue;
        long margin = ranked[i].score;  // alone: its own plausibility
        for (std::size_t k = 0; k < ranked.size(); ++k)
            if (k != i && ranked[k].text != ranked[i].text) {
                margin = std::min(margin, ranked[i].score - ranked[k].score);
                break;
            }
        const int confidence = ConfidenceOf(margin);
        if (confidence >= kTieConfidence)
            return {ranked[i].encoding, confidence, 0, {}};
        // A tie or nearly: code page 936 when it is one of the tied and reads the bytes, then the
        // user's locale's.
        for (const std::optional<Encoding> fallback :
             {std::optional(Encoding::CodePage936), std::optional(Encoding::Gb18030), UserLocaleEncoding()}) {
            const bool ranks =
                fallback && std::any_of(ranked.begin(), ranked.end(), [&](const Ranked& r) {
                    return r.encoding == *fallback && ConfidenceOf(ranked[i].score - r.score) < kTieConfidence;
                });
            if (ranks && DecodesWhole(bytes, *fallback))
                return {*fallback, confidence, 0, {}};
        }
        return {ranked[i].encoding, confidence, 0, {}};
    }
    return {Encoding::CodePage936, 0, 0, {}};
}

}  // namespace util
