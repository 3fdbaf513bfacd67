<?xml version="1.0" encoding="UTF-8"?>
<tileset name="tiles" firstgid="1" tilewidth="8" tileheight="8">
 <image source="tiles8.png" width="32" height="16"/>
 <tile id="0">
  <properties>
   <property name="kind" value="tsx-first"/>
  </properties>
 </tile>
</tileset>
