<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>YieldPage</name>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>volmar::LineMonitorWindow</name>
    <message numerus="yes">
        <source>%n byte(s)</source>
        <translation>
            <numerusform>%n byte</numerusform>
            <numerusform>%n bytes</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>volmar::RecordsWindow</name>
    <message numerus="yes">
        <source>%n record(s)</source>
        <translation>
            <numerusform>%n record</numerusform>
            <numerusform>%n records</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) shown, more below</source>
        <translation>
            <numerusform>%n record shown, more below</numerusform>
            <numerusform>%n records shown, more below</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) exported to %1</source>
        <translation>
            <numerusform>%n record exported to %1</numerusform>
            <numerusform>%n records exported to %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>volmar::YieldView</name>
    <message numerus="yes">
        <source>%n failed attempt(s) at %1:</source>
        <translation>
            <numerusform>%n failed attempt at %1:</numerusform>
            <numerusform>%n failed attempts at %1:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The first %n failed attempt(s) at %1; a shorter period lists the rest:</source>
        <translation>
            <numerusform>The first failed attempt at %1; a shorter period lists the rest:</numerusform>
            <numerusform>The first %n failed attempts at %1; a shorter period lists the rest:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The first %n failed attempt(s) at %1, measurement %2; a shorter period lists the rest:</source>
        <translation>
            <numerusform>The first %n failed attempt at %1, measurement %2; a shorter period lists the rest:</numerusform>
            <numerusform>The first %n failed attempts at %1, measurement %2; a shorter period lists the rest:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed attempt(s) at %1, measurement %2:</source>
        <translation>
            <numerusform>%n failed attempt at %1, measurement %2:</numerusform>
            <numerusform>%n failed attempts at %1, measurement %2:</numerusform>
        </translation>
    </message>
</context>
</TS>
