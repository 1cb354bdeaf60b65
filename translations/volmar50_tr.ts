<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR">
<context>
    <name>Command</name>
    <message>
        <source>firmware block</source>
        <translation>yazılım bloğu</translation>
    </message>
    <message>
        <source>end programming</source>
        <translation>programlama sonu</translation>
    </message>
    <message>
        <source>enter programming</source>
        <translation>programlamaya giriş</translation>
    </message>
    <message>
        <source>set clock</source>
        <translation>saati ayarla</translation>
    </message>
    <message>
        <source>display text</source>
        <translation>ekran yazısı</translation>
    </message>
    <message>
        <source>memory block write</source>
        <translation>bellek bloğu yazma</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>çalışma modu</translation>
    </message>
    <message>
        <source>outputs</source>
        <translation>çıkışlar</translation>
    </message>
    <message>
        <source>confirm key</source>
        <translation>tuş onayı</translation>
    </message>
    <message>
        <source>query</source>
        <translation>sorgu</translation>
    </message>
    <message>
        <source>counter presets</source>
        <translation>sayaç ön değerleri</translation>
    </message>
    <message>
        <source>display from EEPROM</source>
        <translation>EEPROM&apos;dan ekrana</translation>
    </message>
    <message>
        <source>poll</source>
        <translation>yoklama</translation>
    </message>
    <message>
        <source>RS232 data</source>
        <translation>RS232 verisi</translation>
    </message>
    <message>
        <source>second poll</source>
        <translation>ikinci yoklama</translation>
    </message>
    <message>
        <source>version query</source>
        <translation>sürüm sorgusu</translation>
    </message>
    <message>
        <source>NVRAM</source>
        <translation>NVRAM</translation>
    </message>
    <message>
        <source>EEPROM print</source>
        <translation>EEPROM yazdırma</translation>
    </message>
    <message>
        <source>parameter block</source>
        <translation>parametre bloğu</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>bilinmeyen</translation>
    </message>
</context>
<context>
    <name>ConnectionText</name>
    <message>
        <source>held by process %1</source>
        <translation>%1 numaralı süreç tutuyor</translation>
    </message>
    <message>
        <source>held by another program</source>
        <translation>başka bir program tutuyor</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>erişim izni yok</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>aygıt yok</translation>
    </message>
    <message>
        <source>hung up</source>
        <translation>bağlantı kesildi</translation>
    </message>
    <message>
        <source>%1 %2 is back and set up as before.</source>
        <translation>%1 %2 geri geldi ve önceki ayarlarla kuruldu.</translation>
    </message>
    <message>
        <source>%1 %2 is gone (%3).</source>
        <translation>%1 %2 kayboldu (%3).</translation>
    </message>
    <message>
        <source>%1 %2 is gone (%3). Looking for it every second.</source>
        <translation>%1 %2 kayboldu (%3). Her saniye aranıyor.</translation>
    </message>
    <message>
        <source>%1 %2 is back but cannot be opened: %3. Trying again every %4 s.</source>
        <translation>%1 %2 geri geldi ama açılamıyor: %3. Her %4 saniyede bir yeniden deneniyor.</translation>
    </message>
    <message>
        <source>%1 %2 is back but cannot be opened yet: %3. Trying again in %4 s.</source>
        <translation>%1 %2 geri geldi ama henüz açılamıyor: %3. %4 saniye sonra yeniden denenecek.</translation>
    </message>
    <message>
        <source>ModemManager most likely probes it; the README&apos;s udev rule keeps it off, or: sudo systemctl stop ModemManager</source>
        <translation>Büyük olasılıkla ModemManager onu yokluyor; README&apos;deki udev kuralı onu uzak tutar, ya da: sudo systemctl stop ModemManager</translation>
    </message>
    <message>
        <source>If it was not unplugged, brltty most likely took it for a braille display: sudo apt remove brltty</source>
        <translation>Çıkarılmadıysa büyük olasılıkla brltty onu bir Braille ekranı sanıp aldı: sudo apt remove brltty</translation>
    </message>
    <message>
        <source>%1 %2 is back, moved from USB %3 to USB %4, and set up as before.</source>
        <translation>%1 %2 geri geldi, USB %3 yuvasından USB %4 yuvasına taşınmış; önceki gibi kuruldu.</translation>
    </message>
</context>
<context>
    <name>Demo</name>
    <message>
        <source>The pseudo-terminals of the simulated terminals could not be created.</source>
        <translation>Simüle terminallerin sözde terminalleri oluşturulamadı.</translation>
    </message>
    <message>
        <source>VOLMAR50 demo</source>
        <translation>VOLMAR50 demo</translation>
    </message>
</context>
<context>
    <name>FailureDetails</name>
    <message>
        <source>unknown</source>
        <translation>bilinmiyor</translation>
    </message>
    <message>
        <source>the device does not exist (%1)</source>
        <translation>aygıt yok (%1)</translation>
    </message>
    <message>
        <source>permission denied (%1)
Serial devices belong to the group dialout. Add your account to it, then log out and in again:
sudo usermod -aG dialout $USER</source>
        <translation>erişim izni yok (%1)
Seri aygıtlar dialout grubuna aittir. Hesabınızı bu gruba ekleyin, sonra oturumu kapatıp yeniden açın:
sudo usermod -aG dialout $USER</translation>
    </message>
    <message>
        <source>held by another program: process %1, by its lock file %2</source>
        <translation>başka bir program kullanıyor: %1 numaralı süreç, %2 kilit dosyasıyla</translation>
    </message>
    <message>
        <source>held by another program (%1)</source>
        <translation>başka bir program kullanıyor (%1)</translation>
    </message>
    <message>
        <source>not a serial device (%1)</source>
        <translation>seri aygıt değil (%1)</translation>
    </message>
    <message>
        <source>the device refused the settings %1 baud, 8 data bits, no parity, 1 stop bit (%2)</source>
        <translation>aygıt %1 baud, 8 veri biti, eşliksiz, 1 durma biti ayarlarını kabul etmedi (%2)</translation>
    </message>
    <message>
        <source>File: %1
Reason: %2</source>
        <translation>Dosya: %1
Nedeni: %2</translation>
    </message>
    <message>
        <source>none for %1</source>
        <translation>%1 için yok</translation>
    </message>
    <message>
        <source>Device: %1
Reason: %2</source>
        <translation>Aygıt: %1
Nedeni: %2</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Neden: %1</translation>
    </message>
    <message>
        <source>permission denied (%1)
The device belongs to the group %2. Add your account to it, then log out and in again:
sudo usermod -aG %2 $USER</source>
        <translation>erişim izni yok (%1)
Aygıt %2 grubuna ait. Hesabınızı bu gruba ekleyin, sonra oturumu kapatıp yeniden açın:
sudo usermod -aG %2 $USER</translation>
    </message>
    <message>
        <source>permission denied (%1)
Your account is in the group %2, but not in this login: log out and in again.</source>
        <translation>erişim izni yok (%1)
Hesabınız %2 grubunda, ama bu oturumda değil: oturumu kapatıp yeniden açın.</translation>
    </message>
    <message>
        <source>held by another program (%1), most likely ModemManager, which probes CDC-ACM devices as modems. Keep it off the adapter with a udev rule (ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot;, see the README), or stop it:
sudo systemctl stop ModemManager</source>
        <translation>başka bir program tutuyor (%1), büyük olasılıkla CDC-ACM aygıtlarını modem diye yoklayan ModemManager. Bir udev kuralıyla (ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot;, README&apos;ye bakın) onu dönüştürücüden uzak tutun ya da durdurun:
sudo systemctl stop ModemManager</translation>
    </message>
    <message>
        <source>held by %1</source>
        <translation>%1 tutuyor</translation>
    </message>
</context>
<context>
    <name>LineMonitor</name>
    <message>
        <source>out</source>
        <translation>giden</translation>
    </message>
    <message>
        <source>in</source>
        <translation>gelen</translation>
    </message>
    <message>
        <source>aux out</source>
        <translation>yardımcı giden</translation>
    </message>
    <message>
        <source>aux in</source>
        <translation>yardımcı gelen</translation>
    </message>
    <message>
        <source>left over, thrown away</source>
        <translation>artık bayt, atıldı</translation>
    </message>
    <message>
        <source>accepted: %1</source>
        <translation>kabul edildi: %1</translation>
    </message>
    <message>
        <source>rejected: no reply</source>
        <translation>reddedildi: yanıt yok</translation>
    </message>
    <message>
        <source>rejected: no start byte</source>
        <translation>reddedildi: başlangıç baytı yok</translation>
    </message>
    <message>
        <source>rejected: fewer than five bytes</source>
        <translation>reddedildi: beş bayttan az</translation>
    </message>
    <message>
        <source>rejected: bad CRC</source>
        <translation>reddedildi: CRC hatalı</translation>
    </message>
    <message>
        <source>word 1 = %1</source>
        <translation>kelime 1 = %1</translation>
    </message>
    <message>
        <source>word 2 = %1</source>
        <translation>kelime 2 = %1</translation>
    </message>
    <message>
        <source>word 3 = %1</source>
        <translation>kelime 3 = %1</translation>
    </message>
    <message>
        <source>word 4 = %1</source>
        <translation>kelime 4 = %1</translation>
    </message>
    <message>
        <source>counter 0 = %1</source>
        <translation>sayaç 0 = %1</translation>
    </message>
    <message>
        <source>counter 1 = %1</source>
        <translation>sayaç 1 = %1</translation>
    </message>
    <message>
        <source>long 7 = %1</source>
        <translation>uzun 7 = %1</translation>
    </message>
    <message>
        <source>long 8 = %1</source>
        <translation>uzun 8 = %1</translation>
    </message>
    <message>
        <source>encoder = %1</source>
        <translation>enkoder = %1</translation>
    </message>
    <message>
        <source>inputs = %1</source>
        <translation>girişler = %1</translation>
    </message>
    <message>
        <source>key group %1, key %2</source>
        <translation>tuş grubu %1, tuş %2</translation>
    </message>
    <message>
        <source>key group %1, data text %2</source>
        <translation>tuş grubu %1, veri yazısı %2</translation>
    </message>
    <message>
        <source>record 13 passed over</source>
        <translation>13. kayıt atlandı</translation>
    </message>
    <message>
        <source>extended data %1</source>
        <translation>ek veri %1</translation>
    </message>
    <message>
        <source>NVRAM %1</source>
        <translation>NVRAM %1</translation>
    </message>
    <message>
        <source>version %1</source>
        <translation>sürüm %1</translation>
    </message>
    <message>
        <source>text 35 %1</source>
        <translation>yazı 35 %1</translation>
    </message>
    <message>
        <source>record %1</source>
        <translation>kayıt %1</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>dir</source>
        <translation>yön</translation>
    </message>
    <message>
        <source>addr</source>
        <translation>adres</translation>
    </message>
    <message>
        <source>command</source>
        <translation>komut</translation>
    </message>
    <message>
        <source>try</source>
        <translation>deneme</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>baytlar</translation>
    </message>
    <message>
        <source>verdict</source>
        <translation>sonuç</translation>
    </message>
    <message>
        <source>records</source>
        <translation>kayıtlar</translation>
    </message>
    <message>
        <source>motor %1</source>
        <translation>motor %1</translation>
    </message>
    <message>
        <source>device gone</source>
        <translation>aygıt gitti</translation>
    </message>
    <message>
        <source>device back, cannot be opened yet</source>
        <translation>aygıt geri geldi, henüz açılamıyor</translation>
    </message>
    <message>
        <source>device back, set up as before</source>
        <translation>aygıt geri geldi, önceki gibi kuruldu</translation>
    </message>
    <message>
        <source>time</source>
        <translation>saat</translation>
    </message>
</context>
<context>
    <name>LineServing</name>
    <message>
        <source>the line is not served to Wireshark: %1</source>
        <translation>hat Wireshark&apos;a sunulmuyor: %1</translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>not a key this plan knows here</source>
        <translation>planın burada tanıdığı bir anahtar değil</translation>
    </message>
    <message>
        <source>not a text</source>
        <translation>bir metin değil</translation>
    </message>
    <message>
        <source>longer than %1 bytes</source>
        <translation>%1 bayttan uzun</translation>
    </message>
    <message>
        <source>holds a control character</source>
        <translation>bir denetim karakteri içeriyor</translation>
    </message>
    <message>
        <source>not a whole number</source>
        <translation>bir tam sayı değil</translation>
    </message>
    <message>
        <source>out of range: %1 is not from %2 to %3</source>
        <translation>aralık dışında: %1, %2 ile %3 arasında değil</translation>
    </message>
    <message>
        <source>not a number</source>
        <translation>bir sayı değil</translation>
    </message>
    <message>
        <source>not a finite number</source>
        <translation>sonlu bir sayı değil</translation>
    </message>
    <message>
        <source>not a table</source>
        <translation>bir tablo değil</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>aygıt yok</translation>
    </message>
    <message>
        <source>needs exactly one of equals, low and high, or matches</source>
        <translation>equals, low ve high ya da matches&apos;ten tam olarak biri gerekli</translation>
    </message>
    <message>
        <source>a comparison belongs to low and high</source>
        <translation>comparison yalnızca low ve high ile birlikte verilir</translation>
    </message>
    <message>
        <source>%1 is a number: matches takes a text</source>
        <translation>%1 bir sayıdır: matches bir metin alır</translation>
    </message>
    <message>
        <source>not a pattern: %1</source>
        <translation>bir desen değil: %1</translation>
    </message>
    <message>
        <source>%1 is a text: low and high take a number</source>
        <translation>%1 bir metindir: low ve high bir sayı alır</translation>
    </message>
    <message>
        <source>not one of GELE, GELT, GTLE, GTLT: %1</source>
        <translation>GELE, GELT, GTLE, GTLT&apos;den biri değil: %1</translation>
    </message>
    <message>
        <source>no value of %1 can meet this limit: %2</source>
        <translation>%1 için hiçbir değer bu sınırı karşılayamaz: %2</translation>
    </message>
    <message>
        <source>a %1 step measures nothing: give at least one limit</source>
        <translation>bir %1 adımı hiçbir şey ölçmüyor: en az bir sınır verin</translation>
    </message>
    <message>
        <source>not a SHA-256 of 64 hex digits: %1</source>
        <translation>64 onaltılık basamaklı bir SHA-256 değil: %1</translation>
    </message>
    <message>
        <source>not 8 ASCII characters: %1</source>
        <translation>8 ASCII karakter değil: %1</translation>
    </message>
    <message>
        <source>not a step the console can do: %1</source>
        <translation>konsolun yapabileceği bir adım değil: %1</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>boş</translation>
    </message>
    <message>
        <source>not stop or continue: %1</source>
        <translation>stop ya da continue değil: %1</translation>
    </message>
    <message>
        <source>not a baud rate of the console (%1): %2</source>
        <translation>konsolun bir baud hızı değil (%1): %2</translation>
    </message>
    <message>
        <source>not a list of [[step]] tables</source>
        <translation>[[step]] tablolarından oluşan bir liste değil</translation>
    </message>
    <message>
        <source>more than %1 steps</source>
        <translation>%1 adımdan fazla</translation>
    </message>
    <message>
        <source>larger than %1 bytes</source>
        <translation>%1 bayttan büyük</translation>
    </message>
    <message>
        <source>not TOML: %1</source>
        <translation>TOML değil: %1</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>okunamıyor: %1</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1, %2 bayttan büyük</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 okunamıyor: %2</translation>
    </message>
    <message>
        <source>%1 has the SHA-256 %2; the plan pins %3</source>
        <translation>%1 dosyasının SHA-256 değeri %2; plan %3 bekliyor</translation>
    </message>
    <message>
        <source>the plan&apos;s files are larger than %1 bytes in all</source>
        <translation>planın dosyaları toplamda %1 bayttan büyük</translation>
    </message>
    <message>
        <source>not printable text: %1</source>
        <translation>yazdırılabilir metin değil: %1</translation>
    </message>
    <message>
        <source>labels from the line&apos;s server, which this station does not name</source>
        <translation>etiketler hattın sunucusundan, bu istasyon ise bir sunucu belirtmiyor</translation>
    </message>
    <message>
        <source>a loop test needs the PC&apos;s second port, which a slot does not have</source>
        <translation>döngü testi PC’nin ikinci portunu ister, yuvada ise o yok</translation>
    </message>
</context>
<context>
    <name>PortDetails</name>
    <message>
        <source>more than one device fits the one sought; none is taken</source>
        <translation>aranana birden çok aygıt uyuyor; hiçbiri alınmadı</translation>
    </message>
    <message>
        <source>no UART behind the node</source>
        <translation>düğümün arkasında UART yok</translation>
    </message>
    <message>
        <source>no device node</source>
        <translation>aygıt düğümü yok</translation>
    </message>
    <message>
        <source>not a terminal device</source>
        <translation>terminal aygıtı değil</translation>
    </message>
    <message>
        <source>could not be opened to look (%1)</source>
        <translation>bakmak için açılamadı (%1)</translation>
    </message>
    <message>
        <source>neither an on-board port nor a USB or CDC adapter</source>
        <translation>ne kart üstü port ne de USB veya CDC adaptörü</translation>
    </message>
    <message>
        <source>fits as well as another port; none is taken</source>
        <translation>başka bir port kadar uyuyor; hiçbiri alınmadı</translation>
    </message>
    <message>
        <source>it is com1:</source>
        <translation>com1: bu</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>seri numarası yok</translation>
    </message>
    <message>
        <source>serial number %1</source>
        <translation>seri numarası %1</translation>
    </message>
    <message>
        <source>USB adapter: %1 (%2:%3), %4, at USB %5 interface %6</source>
        <translation>USB adaptörü: %1 (%2:%3), %4, USB %5 arayüz %6</translation>
    </message>
    <message>
        <source>Device: %1</source>
        <translation>Aygıt: %1</translation>
    </message>
    <message>
        <source>Driver: %1</source>
        <translation>Sürücü: %1</translation>
    </message>
    <message>
        <source>Passed over:</source>
        <translation>Geçilenler:</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the system console</source>
        <translation>sistem konsolu</translation>
    </message>
    <message>
        <source>it is com2:</source>
        <translation>com2: bu</translation>
    </message>
</context>
<context>
    <name>PortError</name>
    <message>
        <source>no error</source>
        <translation>hata yok</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>aygıt yok</translation>
    </message>
    <message>
        <source>not a terminal</source>
        <translation>seri aygıt değil</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>meşgul</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>erişim izni yok</translation>
    </message>
    <message>
        <source>settings refused</source>
        <translation>ayarlar kabul edilmedi</translation>
    </message>
    <message>
        <source>write failed</source>
        <translation>yazılamadı</translation>
    </message>
    <message>
        <source>gone</source>
        <translation>kayboldu</translation>
    </message>
    <message>
        <source>more than one device fits</source>
        <translation>birden çok aygıt uyuyor</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>başarısız</translation>
    </message>
</context>
<context>
    <name>PortHolder</name>
    <message>
        <source>the console&apos;s main window (%1)</source>
        <translation>konsolun ana penceresi (%1)</translation>
    </message>
    <message>
        <source>the Station window&apos;s slot %1</source>
        <translation>İstasyon penceresinin %1 yuvası</translation>
    </message>
</context>
<context>
    <name>RecordsModel</name>
    <message>
        <source>Started</source>
        <translation>Başlangıç</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Birim</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adres</translation>
    </message>
    <message>
        <source>Procedure</source>
        <translation>İşlem</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Sonuç</translation>
    </message>
    <message>
        <source>Duration (ms)</source>
        <translation>Süre (ms)</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Sürüm</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Kullanıcı</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Baud</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Dosya</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Mesajlar</translation>
    </message>
    <message>
        <source>Started (local time)</source>
        <translation>Başlangıç (yerel saat)</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Kayıt</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Bitiş</translation>
    </message>
    <message>
        <source>Program version</source>
        <translation>Program sürümü</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adaptör</translation>
    </message>
    <message>
        <source>File size (bytes)</source>
        <translation>Dosya boyutu (bayt)</translation>
    </message>
    <message>
        <source>File SHA-256</source>
        <translation>Dosya SHA-256</translation>
    </message>
    <message>
        <source>Blocks retried</source>
        <translation>Yinelenen bloklar</translation>
    </message>
    <message>
        <source>not ended</source>
        <translation>bitmedi</translation>
    </message>
    <message>
        <source>Messages:</source>
        <translation>Mesajlar:</translation>
    </message>
    <message>
        <source>running</source>
        <translation>sürüyor</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>Plan revision</source>
        <translation>Plan sürümü</translation>
    </message>
    <message>
        <source>Plan SHA-256</source>
        <translation>Plan SHA-256</translation>
    </message>
    <message>
        <source>Steps:</source>
        <translation>Adımlar:</translation>
    </message>
    <message>
        <source>no value</source>
        <translation>değer yok</translation>
    </message>
    <message>
        <source>%1 = %2, limit %3: %4</source>
        <translation>%1 = %2, sınır %3: %4</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>geçti</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>kaldı</translation>
    </message>
    <message>
        <source>attempt %1: %2, %3 ms</source>
        <translation>deneme %1: %2, %3 ms</translation>
    </message>
    <message>
        <source>(steps not readable)</source>
        <translation>(adımlar okunamıyor)</translation>
    </message>
    <message>
        <source>%1. %2 (%3): %4, %5 ms</source>
        <translation>%1. %2 (%3): %4, %5 ms</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Yuva</translation>
    </message>
</context>
<context>
    <name>SlotEntry</name>
    <message>
        <source>the slot %1 names no port: write PORT or PORT=NAME</source>
        <translation>%1 yuvası bir port belirtmiyor: PORT ya da PORT=AD yazın</translation>
    </message>
    <message>
        <source>the slot %1 has an empty name after its &quot;=&quot;</source>
        <translation>%1 yuvasının &quot;=&quot; işaretinden sonraki adı boş</translation>
    </message>
    <message>
        <source>the slot %1 has a name that is not UTF-8 text</source>
        <translation>%1 yuvasının adı UTF-8 metin değil</translation>
    </message>
    <message>
        <source>the slot %1 has a name with a control character</source>
        <translation>%1 yuvasının adında bir denetim karakteri var</translation>
    </message>
    <message>
        <source>the slot %1 has a name longer than %2 bytes</source>
        <translation>%1 yuvasının adı %2 bayttan uzun</translation>
    </message>
    <message>
        <source>the slots %1 and %2 name the same port</source>
        <translation>%1 ve %2 yuvaları aynı portu belirtiyor</translation>
    </message>
    <message>
        <source>the slots %1 and %2 have the same name</source>
        <translation>%1 ve %2 yuvalarının adı aynı</translation>
    </message>
</context>
<context>
    <name>StationTile</name>
    <message>
        <source>no value</source>
        <translation>değer yok</translation>
    </message>
    <message>
        <source>%1 = %2, limit %3</source>
        <translation>%1 = %2, sınır %3</translation>
    </message>
    <message>
        <source>The slot is still ending its last run.</source>
        <translation>Yuva son çalışmasını henüz bitiriyor.</translation>
    </message>
    <message>
        <source>Attempt %1 of %2 failed: trying again</source>
        <translation>Deneme %1/%2 başarısız: yeniden deneniyor</translation>
    </message>
    <message>
        <source>Press key %1 of %2 on the terminal: %3</source>
        <translation>Terminalde %1/%2. tuşa basın: %3</translation>
    </message>
    <message>
        <source>No record could be started: %1</source>
        <translation>Kayıt başlatılamadı: %1</translation>
    </message>
    <message>
        <source>The unit&apos;s record could not be completed: %1</source>
        <translation>Birimin kaydı tamamlanamadı: %1</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>süreç %1</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (süreç %2)</translation>
    </message>
    <message>
        <source>held by %1, by its lock file %2/%3</source>
        <translation>%1 tarafından tutuluyor, kilit dosyası %2/%3</translation>
    </message>
    <message>
        <source>held by %1</source>
        <translation>%1 tarafından tutuluyor</translation>
    </message>
    <message>
        <source>permission denied: the device belongs to the group %1; add your account to it, then log out and in again: sudo usermod -aG %1 $USER</source>
        <translation>erişim izni yok: aygıt %1 grubuna ait; hesabınızı bu gruba ekleyin, sonra oturumu kapatıp yeniden açın: sudo usermod -aG %1 $USER</translation>
    </message>
    <message>
        <source>permission denied: your account is in the group %1, but not in this login; log out and in again</source>
        <translation>erişim izni yok: hesabınız %1 grubunda, ama bu oturumda değil; oturumu kapatıp yeniden açın</translation>
    </message>
    <message>
        <source>%1: most likely ModemManager, which probes CDC-ACM devices; the README&apos;s udev rule keeps it off</source>
        <translation>%1: büyük olasılıkla CDC-ACM aygıtlarını yoklayan ModemManager; README&apos;deki udev kuralı onu uzak tutar</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The line&apos;s server gave no label: %1</source>
        <translation>Hattın sunucusu etiket vermedi: %1</translation>
    </message>
</context>
<context>
    <name>YieldPage</name>
    <message>
        <source>%1%</source>
        <comment>a percentage</comment>
        <translation>%%1</translation>
    </message>
    <message>
        <source>No data</source>
        <translation>Veri yok</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Verim</translation>
    </message>
    <message>
        <source>unit %1</source>
        <translation>birim %1</translation>
    </message>
    <message>
        <source>station %1</source>
        <translation>istasyon %1</translation>
    </message>
    <message>
        <source>test %1</source>
        <translation>test %1</translation>
    </message>
    <message>
        <source>since %1</source>
        <translation>%1 sonrası</translation>
    </message>
    <message>
        <source>until %1</source>
        <translation>%1 öncesi</translation>
    </message>
    <message>
        <source>Every recorded run.</source>
        <translation>Kaydedilen bütün çalıştırmalar.</translation>
    </message>
    <message>
        <source>Runs of %1.</source>
        <translation>Çalıştırmalar: %1.</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Birimler</translation>
    </message>
    <message>
        <source>First-pass yield</source>
        <translation>İlk geçiş verimi</translation>
    </message>
    <message>
        <source>Second-pass yield</source>
        <translation>İkinci geçiş verimi</translation>
    </message>
    <message>
        <source>Last-pass yield</source>
        <translation>Son geçiş verimi</translation>
    </message>
    <message>
        <source>Retests per unit</source>
        <translation>Birim başına yeniden test</translation>
    </message>
    <message>
        <source>Units per hour</source>
        <translation>Saatte birim</translation>
    </message>
    <message>
        <source>Attempts</source>
        <translation>Denemeler</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Durdurulan</translation>
    </message>
    <message>
        <source>Interrupted</source>
        <translation>Yarıda kalan</translation>
    </message>
    <message>
        <source>Yield over time</source>
        <translation>Zamana göre verim</translation>
    </message>
    <message>
        <source>Yield by day</source>
        <translation>Günlük verim</translation>
    </message>
    <message>
        <source>Yield by hour</source>
        <translation>Saatlik verim</translation>
    </message>
    <message>
        <source>Failures</source>
        <translation>Hatalar</translation>
    </message>
    <message>
        <source>Failures by step</source>
        <translation>Adıma göre hatalar</translation>
    </message>
    <message>
        <source>Failures by measurement</source>
        <translation>Ölçüme göre hatalar</translation>
    </message>
    <message>
        <source>Cumulative share</source>
        <translation>Birikimli pay</translation>
    </message>
    <message>
        <source>By station and slot</source>
        <translation>İstasyona ve yuvaya göre</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Yuva</translation>
    </message>
    <message>
        <source>No runs.</source>
        <translation>Çalıştırma yok.</translation>
    </message>
    <message>
        <source>No failures.</source>
        <translation>Hata yok.</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>ve %n tane daha</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>YieldReport</name>
    <message>
        <source>Measurements</source>
        <translation>Ölçümler</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Değerler</translation>
    </message>
    <message>
        <source>Low limit</source>
        <translation>Alt sınır</translation>
    </message>
    <message>
        <source>High limit</source>
        <translation>Üst sınır</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Adım</translation>
    </message>
    <message>
        <source>Measurement</source>
        <translation>Ölçüm</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Birim</translation>
    </message>
    <message>
        <source>n</source>
        <translation>n</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Ortalama</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>En küçük</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>En büyük</translation>
    </message>
    <message>
        <source>Cpk</source>
        <translation>Cpk</translation>
    </message>
    <message>
        <source>No measurements.</source>
        <translation>Ölçüm yok.</translation>
    </message>
</context>
<context>
    <name>volmar::KeyWaitAbandonButton</name>
    <message>
        <source>Abandon</source>
        <translation>Vazgeç</translation>
    </message>
</context>
<context>
    <name>volmar::LineFilterBar</name>
    <message>
        <source>address</source>
        <translation>adres</translation>
    </message>
    <message>
        <source>command</source>
        <translation>komut</translation>
    </message>
    <message>
        <source>Every verdict</source>
        <translation>Her sonuç</translation>
    </message>
    <message>
        <source>Problems: rejected, unanswered, device</source>
        <translation>Sorunlar: reddedilen, yanıtsız, aygıt</translation>
    </message>
    <message>
        <source>Accepted</source>
        <translation>Kabul edilen</translation>
    </message>
    <message>
        <source>Rejected</source>
        <translation>Reddedilen</translation>
    </message>
    <message>
        <source>No reply</source>
        <translation>Yanıt yok</translation>
    </message>
    <message>
        <source>Both directions</source>
        <translation>İki yön</translation>
    </message>
    <message>
        <source>out</source>
        <translation>giden</translation>
    </message>
    <message>
        <source>in</source>
        <translation>gelen</translation>
    </message>
    <message>
        <source>aux</source>
        <translation>yardımcı</translation>
    </message>
    <message>
        <source>device</source>
        <translation>aygıt</translation>
    </message>
    <message>
        <source>Find in command, bytes, verdict, records</source>
        <translation>Komutta, baytlarda, sonuçta, kayıtlarda ara</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>Göster:</translation>
    </message>
</context>
<context>
    <name>volmar::LineMonitorWindow</name>
    <message>
        <source>Line monitor</source>
        <translation>Hat izleyici</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Duraklat</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Temizle</translation>
    </message>
    <message>
        <source>Save as…</source>
        <translation>Farklı kaydet…</translation>
    </message>
    <message>
        <source>%1 rows saved to %2</source>
        <translation>%1 satır %2 dosyasına kaydedildi</translation>
    </message>
    <message>
        <source>Not saved to %1: %2</source>
        <translation>%1 dosyasına kaydedilemedi: %2</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Metin (*.txt)</translation>
    </message>
    <message>
        <source>%1 rows, %2 dropped</source>
        <translation>%1 satır, %2 atıldı</translation>
    </message>
    <message>
        <source>pcapng capture for Wireshark (*.pcapng)</source>
        <translation>Wireshark için pcapng kaydı (*.pcapng)</translation>
    </message>
    <message>
        <source>Freezes the table; the line is still recorded</source>
        <translation>Tabloyu dondurur; hat kaydedilmeye devam eder</translation>
    </message>
    <message>
        <source>Select a row to see its frame whole.</source>
        <translation>Çerçevesini bütün görmek için bir satır seçin.</translation>
    </message>
    <message numerus="yes">
        <source>%n byte(s)</source>
        <translation>
            <numerusform>%n bayt</numerusform>
        </translation>
    </message>
    <message>
        <source>Fields, as the dissector names them:</source>
        <translation>Alanlar, ayrıştırıcının adlarıyla:</translation>
    </message>
    <message>
        <source>%1 shown by the filter</source>
        <translation>süzgeçle %1 gösteriliyor</translation>
    </message>
    <message>
        <source>paused: %1 new rows recorded</source>
        <translation>duraklatıldı: %1 yeni satır kaydedildi</translation>
    </message>
</context>
<context>
    <name>volmar::RecordsWindow</name>
    <message>
        <source>Records</source>
        <translation>Kayıtlar</translation>
    </message>
    <message>
        <source>Scan or type, then Enter</source>
        <translation>Okutun ya da yazın, sonra Enter</translation>
    </message>
    <message>
        <source>Unit label for the next tests:</source>
        <translation>Sonraki testlerin birim etiketi:</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>CSV olarak dışa aktar…</translation>
    </message>
    <message>
        <source>all</source>
        <translation>tümü</translation>
    </message>
    <message>
        <source>Since</source>
        <translation>Başlangıç</translation>
    </message>
    <message>
        <source>Until</source>
        <translation>Bitiş</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Birim</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adres</translation>
    </message>
    <message>
        <source>Procedure</source>
        <translation>İşlem</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Sonuç</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
    <message>
        <source>No unit label: records carry address and version.</source>
        <translation>Birim etiketi yok: kayıtlar adresi ve sürümü taşır.</translation>
    </message>
    <message>
        <source>In force: %1</source>
        <translation>Geçerli: %1</translation>
    </message>
    <message>
        <source>The records cannot be read: %1</source>
        <translation>Kayıtlar okunamıyor: %1</translation>
    </message>
    <message>
        <source>Not exported to %1: %2</source>
        <translation>%1 dosyasına aktarılamadı: %2</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message numerus="yes">
        <source>%n record(s)</source>
        <translation>
            <numerusform>%n kayıt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) shown, more below</source>
        <translation>
            <numerusform>%n kayıt gösteriliyor, aşağıda devamı var</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) exported to %1</source>
        <translation>
            <numerusform>%n kayıt %1 dosyasına aktarıldı</numerusform>
        </translation>
    </message>
    <message>
        <source>Not taken: %1 is not UTF-8 text (the bytes shown as \xNN). No unit label is in force.</source>
        <translation>Alınmadı: %1 UTF-8 metin değil (baytlar \xNN olarak gösterildi). Geçerli birim etiketi yok.</translation>
    </message>
    <message>
        <source>Not taken: %1 holds a control character (shown as \xNN). No unit label is in force.</source>
        <translation>Alınmadı: %1 bir denetim karakteri içeriyor (\xNN olarak gösterildi). Geçerli birim etiketi yok.</translation>
    </message>
    <message>
        <source>Record %1</source>
        <translation>Kayıt %1</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Verim</translation>
    </message>
    <message>
        <source>(no label) %1</source>
        <translation>(etiketsiz) %1</translation>
    </message>
    <message>
        <source>Reading the figures…</source>
        <translation>Rakamlar okunuyor…</translation>
    </message>
    <message>
        <source>The yield is of every address, outcome and plan: those filters of the list do not apply.</source>
        <translation>Verim her adresin, sonucun ve planın verimidir: listenin bu süzgeçleri uygulanmaz.</translation>
    </message>
</context>
<context>
    <name>volmar::SlotTile</name>
    <message>
        <source>Scan the unit&apos;s label</source>
        <translation>Birimin etiketini okutun</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Başlat</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Durdur</translation>
    </message>
    <message>
        <source>Still testing %1: scan the next unit when it has ended.</source>
        <translation>%1 hâlâ test ediliyor: sonraki birimi o bitince okutun.</translation>
    </message>
    <message>
        <source>Not a label: it holds a control character.</source>
        <translation>Etiket değil: bir denetim karakteri içeriyor.</translation>
    </message>
    <message>
        <source>Choose a plan first.</source>
        <translation>Önce bir plan seçin.</translation>
    </message>
    <message>
        <source>Unit: %1</source>
        <translation>Birim: %1</translation>
    </message>
    <message>
        <source>Step %1: %2</source>
        <translation>Adım %1: %2</translation>
    </message>
    <message>
        <source>PASS</source>
        <translation>GEÇTİ</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>KALDI</translation>
    </message>
    <message>
        <source>NOT STARTED</source>
        <translation>BAŞLAMADI</translation>
    </message>
    <message>
        <source>Scan the unit&apos;s label, then Enter or Start.</source>
        <translation>Birimin etiketini okutun, sonra Enter ya da Başlat.</translation>
    </message>
    <message>
        <source>Labels come from the line&apos;s server</source>
        <translation>Etiketler hattın sunucusundan gelir</translation>
    </message>
    <message>
        <source>This plan takes each unit&apos;s label from the line&apos;s server: press Start.</source>
        <translation>Bu plan her birimin etiketini hattın sunucusundan alır: Başlat’a basın.</translation>
    </message>
    <message>
        <source>Press Start: the line&apos;s server gives the label.</source>
        <translation>Başlat’a basın: etiketi hattın sunucusu verir.</translation>
    </message>
</context>
<context>
    <name>volmar::StationWindow</name>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
    <message>
        <source>Choose plan…</source>
        <translation>Plan seç…</translation>
    </message>
    <message>
        <source>No plan chosen</source>
        <translation>Plan seçilmedi</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Choose the plan to run.</source>
        <translation>Çalıştırılacak planı seçin.</translation>
    </message>
    <message>
        <source>Choose the test plan</source>
        <translation>Test planını seçin</translation>
    </message>
    <message>
        <source>Test plans (*.toml)</source>
        <translation>Test planları (*.toml)</translation>
    </message>
    <message>
        <source>Plan refused: %1</source>
        <translation>Plan reddedildi: %1</translation>
    </message>
    <message>
        <source>%1, revision %2</source>
        <translation>%1, revizyon %2</translation>
    </message>
    <message>
        <source>Choose the port of the fixture.</source>
        <translation>Fikstürün portunu seçin.</translation>
    </message>
    <message>
        <source>%1 is held by the slot %2 of this window.</source>
        <translation>%1 bu pencerenin %2 yuvası tarafından tutuluyor.</translation>
    </message>
    <message>
        <source>%1 is held by %2.</source>
        <translation>%1, %2 tarafından tutuluyor.</translation>
    </message>
    <message>
        <source>No slot until the configuration&apos;s slot lines are mended.</source>
        <translation>Yapılandırmanın slot satırları düzeltilene dek yuva yok.</translation>
    </message>
</context>
<context>
    <name>volmar::TForm1</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Line monitor</source>
        <translation>Hat izleyici</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Hakkında</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;VOLMAR50&lt;/b&gt; %1: the service and factory-test console for QTN data terminals.&lt;/p&gt;&lt;p&gt;Qt %2 (built with Qt %3).&lt;/p&gt;&lt;p&gt;VOLMAR50 itself: all rights reserved by its maker. Qt 6 is linked dynamically and used under the GNU Lesser General Public License version 3; the records use SQLite (public domain) and libpq (PostgreSQL Licence). The notices of every library are in /usr/share/doc/volmar50/copyright.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;VOLMAR50&lt;/b&gt; %1: QTN veri terminallerinin servis ve fabrika test konsolu.&lt;/p&gt;&lt;p&gt;Qt %2 (Qt %3 ile derlendi).&lt;/p&gt;&lt;p&gt;VOLMAR50&apos;nin kendisi: tüm hakları üreticisine aittir. Qt 6 dinamik olarak bağlanır ve GNU Kısıtlı Genel Kamu Lisansı sürüm 3 altında kullanılır; kayıtlar SQLite (kamu malı) ve libpq (PostgreSQL Lisansı) kullanır. Her kütüphanenin bildirimleri /usr/share/doc/volmar50/copyright dosyasındadır.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About VOLMAR50</source>
        <translation>VOLMAR50 hakkında</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Kayıtlar</translation>
    </message>
    <message>
        <source>%1 finds no serial port now</source>
        <translation>%1 şu an bir seri port bulamıyor</translation>
    </message>
    <message>
        <source>%1 is %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
</context>
<context>
    <name>volmar::TerminalWindow</name>
    <message>
        <source>on</source>
        <translation>açık</translation>
    </message>
    <message>
        <source>off</source>
        <translation>kapalı</translation>
    </message>
    <message>
        <source>Simulated terminal</source>
        <translation>Simüle terminal</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Line monitor</source>
        <translation>Hat izleyici</translation>
    </message>
    <message>
        <source>Every frame between the console and the terminals</source>
        <translation>Konsol ile terminaller arasındaki her çerçeve</translation>
    </message>
    <message>
        <source>Inputs and outputs</source>
        <translation>Girişler ve çıkışlar</translation>
    </message>
    <message>
        <source>Digital input %1 (bit %2)</source>
        <translation>Dijital giriş %1 (bit %2)</translation>
    </message>
    <message>
        <source>Values move by themselves</source>
        <translation>Değerler kendiliğinden değişsin</translation>
    </message>
    <message>
        <source>Counters, encoder and inputs change with time; flipping an input stops them</source>
        <translation>Sayaçlar, enkoder ve girişler zamanla değişir; bir girişi değiştirmek bunu durdurur</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mod</translation>
    </message>
    <message>
        <source>Keypad</source>
        <translation>Tuş takımı</translation>
    </message>
    <message>
        <source>Key code %1</source>
        <translation>Tuş kodu %1</translation>
    </message>
    <message>
        <source>Faults</source>
        <translation>Arızalar</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>Yanıt yok</translation>
    </message>
    <message>
        <source>The terminal hears nothing and does not answer</source>
        <translation>Terminal hiçbir şey duymaz ve yanıt vermez</translation>
    </message>
    <message>
        <source>Wrong CRC</source>
        <translation>Hatalı CRC</translation>
    </message>
    <message>
        <source>Every reply carries a wrong CRC in its record area</source>
        <translation>Her yanıtın kayıt alanında hatalı bir CRC bulunur</translation>
    </message>
    <message>
        <source>Setup mode</source>
        <translation>Setup modu</translation>
    </message>
    <message>
        <source>The terminal answers everything with status 1</source>
        <translation>Terminal her şeye 1 durum koduyla yanıt verir</translation>
    </message>
    <message>
        <source>Keys waiting: %1</source>
        <translation>Bekleyen tuşlar: %1</translation>
    </message>
</context>
<context>
    <name>volmar::WindowRecording</name>
    <message>
        <source>not a records database, or damaged</source>
        <translation>kayıt veritabanı değil ya da bozuk</translation>
    </message>
    <message>
        <source>held by another program for too long</source>
        <translation>başka bir program tarafından çok uzun süre tutuluyor</translation>
    </message>
    <message>
        <source>written by a newer version of the program</source>
        <translation>programın daha yeni bir sürümüyle yazılmış</translation>
    </message>
    <message>
        <source>cannot be written</source>
        <translation>yazılamıyor</translation>
    </message>
    <message>
        <source>cannot be reached</source>
        <translation>ulaşılamıyor</translation>
    </message>
    <message>
        <source>Records are not kept: %1</source>
        <translation>Kayıt tutulmuyor: %1</translation>
    </message>
    <message>
        <source>Unit: %1</source>
        <translation>Birim: %1</translation>
    </message>
    <message>
        <source>Waiting for the server: %1</source>
        <translation>Sunucuyu bekleyen: %1</translation>
    </message>
    <message>
        <source>Waiting for the server: %1 (%2)</source>
        <translation>Sunucuyu bekleyen: %1 (%2)</translation>
    </message>
    <message>
        <source>Records stay on this station: %1</source>
        <translation>Kayıtlar bu istasyonda kalıyor: %1</translation>
    </message>
    <message>
        <source>no space left on the device</source>
        <translation>aygıtta yer kalmadı</translation>
    </message>
    <message>
        <source>The procedure has ended, but its record could not be completed: the records show it as interrupted.
%1</source>
        <translation>İşlem bitti, ama kaydı tamamlanamadı: kayıtlarda yarıda kalmış görünüyor.
%1</translation>
    </message>
    <message>
        <source>The procedure was not started: the record of unit %1 cannot be written.
%2</source>
        <translation>İşlem başlatılmadı: %1 biriminin kaydı yazılamıyor.
%2</translation>
    </message>
</context>
<context>
    <name>volmar::YieldView</name>
    <message>
        <source>Click a bar to list the units it failed on.</source>
        <translation>Bir çubuğa tıklayın: hatalı olduğu birimler listelenir.</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Birim</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>İstasyon</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Başlangıç</translation>
    </message>
    <message numerus="yes">
        <source>%n failed attempt(s) at %1:</source>
        <translation>
            <numerusform>%1 adımında %n hatalı deneme:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The first %n failed attempt(s) at %1; a shorter period lists the rest:</source>
        <translation>
            <numerusform>%1 adımındaki ilk %n hatalı deneme; kalanları daha kısa bir dönem listeler:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The first %n failed attempt(s) at %1, measurement %2; a shorter period lists the rest:</source>
        <translation>
            <numerusform>%1 adımının %2 ölçümündeki ilk %n hatalı deneme; kalanları daha kısa bir dönem listeler:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed attempt(s) at %1, measurement %2:</source>
        <translation>
            <numerusform>%1 adımının %2 ölçümünde %n hatalı deneme:</numerusform>
        </translation>
    </message>
</context>
</TS>
