// What the user reads when the screen cannot be had through the desktop's portals (Japanese,
// for the capture's failure message): what happened and what to do.
#pragma once

namespace portal {

// The ScreenCast portal.
inline const char* const kScreenCastDeclinedMessage =
    "画面の共有が許可されなかったため、撮影できませんでした。もう一度撮影し、GNOME が表示する画面の共有の確認で"
    "画面を選んで「共有」を押してください。一度許可すると、次からは尋ねられません。";
inline const char* const kScreenCastNoAnswerMessage =
    "画面の共有の確認に答えがないまま時間が過ぎたため、撮影をやめました。もう一度撮影してください。";
inline const char* const kScreenCastMissingMessage =
    "デスクトップの画面共有の仕組み（ScreenCast ポータル）が見つからないため、撮影できませんでした。パッケージ "
    "xdg-desktop-portal と xdg-desktop-portal-gnome を入れて、ログインし直してください。";
inline const char* const kScreenCastNoCursorMessage =
    "デスクトップの画面共有の仕組み（ScreenCast "
    "ポータル）がマウスカーソルの位置を知らせないため、これでは撮影できません。"
    "xdg-desktop-portal と xdg-desktop-portal-gnome を新しくしてください。";
inline const char* const kScreenCastFailedMessage =
    "デスクトップの画面共有の仕組み（ScreenCast ポータル）がうまく動かなかったため、撮影できませんでした。"
    "もう一度撮影し、続くときはログインし直してください。";

// The Screenshot portal.
inline const char* const kScreenshotDeclinedMessage =
    "スクリーンショットの撮影が許可されなかったため、撮影できませんでした。GNOME "
    "が「アプリケーションにスクリーンショットの"
    "撮影を許可しますか？」と尋ねたら「許可」を選んでください。一度「拒否」を選んだときは、「設定」›「アプリ」の "
    "Velmorix "
    "でスクリーンショットを許可してください。";
inline const char* const kScreenshotNoAnswerMessage =
    "スクリーンショットの確認に答えがないまま時間が過ぎたため、撮影をやめました。もう一度撮影してください。";
inline const char* const kScreenshotMissingMessage =
    "デスクトップのスクリーンショットの仕組み（Screenshot "
    "ポータル）が見つからないため、撮影できませんでした。パッケージ "
    "xdg-desktop-portal と xdg-desktop-portal-gnome を入れて、ログインし直してください。";
inline const char* const kScreenshotFailedMessage =
    "デスクトップのスクリーンショットの仕組み（Screenshot ポータル）がうまく動かなかったため、撮影できませんでした。"
    "もう一度撮影してください。";
inline const char* const kScreenshotFileMessage =
    "デスクトップが保存したスクリーンショットのファイルを読めなかったため、撮影できませんでした。もう一度撮影してくださ"
    "い。";

}  // namespace portal
