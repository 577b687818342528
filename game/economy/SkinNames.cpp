/*
 * Holds the display names of the skins in three languages and hands out one language's column as a
 * list whose index is the skin number. SkinSelector keeps such a list and looks names up in it by
 * skin number.
 */
#include "game/economy/SkinNames.h"

namespace veggo {

// A row's position is its skin number: row 0 is Veggo, row 3 Police. The worn skin and the lock
// state are stored by number too, so inserting or reordering rows would put other names on skins
// players already own. The row count has to match kSkinCount: extra rows do not compile, while
// missing ones would leave null pointers that SkinNamesFor cannot turn into strings.
const std::array<SkinNameRow, kSkinCount> kSkinNames{{
    {"ベッゴ", "菜宝", "Veggo"},
    {"ビューティ", "美人", "Beauty"},
    {"カリフラワー", "菜花", "Cauliflower"},
    {"ポリス", "警察", "Police"},
    {"ゾンコ", "宗可", "Zonko"},
    {"コック", "厨师", "Cook"},
    {"マジシャン", "魔术师", "Magician"},
    {"サッカー", "足球", "Football"},
    {"ねこ", "猫", "Cat"},
    {"チア", "啦啦队长", "Cheerleader"},
    {"ゾンビ", "僵尸", "Zombie"},
    {"海賊", "海盗", "Pirate"},
    {"パンツ", "内裤", "Briefs"},
    {"ぽっちゃり", "胖乎乎的", "Chubby"},
    {"バスケ", "篮球", "Basketball"},
    {"仙人", "隐士", "Hermit"},
    {"パンク", "朋克", "Punk"},
    {"メガネ", "眼镜", "Glasses"},
    {"パリピ", "派对", "Party"},
    {"ヘルメット", "头盔", "Helmet"},
    {"枯れ", "干枯", "Withered"},
    {"コメディアン", "喜剧演员", "Comedian"},
    {"リーゼント", "摄政王", "Regent"},
    {"キング", "国王", "King"},
    {"鳥の巣", "鸟巢", "Bird's Nest"},
    {"野球", "棒球", "Baseball"},
    {"ブタ", "猪", "Pig"},
    {"アメフト", "美式足球", "NFL"},
    {"ウォーリー", "沃利", "Wally"},
    {"アロハ", "阿罗哈", "Aloha"},
    {"キョンシー", "僵尸", "Kyonsea"},
    {"泥棒", "小偷", "Thief"},
    {"ジョーカー", "小丑", "Joker"},
    {"サイヤ", "贝吉塔", "Vegeta"},
    {"大統領", "主席", "President"},
    {"ジェイソン", "杰森", "Jason"},
    {"クリスマス", "圣诞", "Christmas"},
    {"赤い兄", "红哥", "Red Brother"},
    {"緑の弟", "绿哥", "Green Brother"},
    {"魔法使い", "巫师", "Wizard"},
    {"グラサン", "墨镜", "Sunglasses"},
    {"ダンディ", "花花公子", "Dandy"},
    {"シスター", "尼姑", "Nun"},
    {"ゴルフ", "打高尔夫", "Golf"},
    {"勇者", "勇敢", "Brave"},
    {"メタル", "金属", "Metal"},
    {"ドラキュラ", "德古拉", "Dracula"},
    {"原始", "原始的", "Primitive"},
    {"水泳", "游泳", "Swimmer"},
    {"ファラオ", "法老王", "Pharaoh"},
    {"死神", "死神", "Reaper"},
}};

// The strings are copies in the language passed in; a later language change needs a new call.
// English serves every language other than Japanese and Chinese.
std::vector<std::string> SkinNamesFor(DisplayLanguage language) {
  std::vector<std::string> out;
  out.reserve(kSkinNames.size());
  for (const auto& row : kSkinNames)
    out.emplace_back(language == DisplayLanguage::Japanese  ? row.japanese
                     : language == DisplayLanguage::Chinese ? row.chinese
                                                            : row.english);
  return out;
}

}  // namespace veggo
