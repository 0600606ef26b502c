// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of the Jorval04 part writes or reads.
#ifndef JORVAL04_H
#define JORVAL04_H

// ---- core registers ----------------------------------------------------------------------
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;
sfr P0      = 0x80;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P1IO      = 0x85;
sfr P2IO      = 0x86;
sfr P0PU      = 0x88;
sfr P1PU      = 0x89;
sfr P2PU      = 0x8A;
sfr P0OD      = 0x8B;
sfr P1OD      = 0x8C;
sfr P2OD      = 0x8D;
sfr P0DB      = 0x8E;
sfr P1DB      = 0x8F;
sfr P0FSRL    = 0x91;
sfr P1FSRH    = 0x92;
sfr P2FSR     = 0x93;
sfr PCI1      = 0x94;
sfr OSCCR     = 0x95;
sfr SCCR      = 0x96;
sfr BITCR     = 0x97;
sfr ADCCRL    = 0x98;
sfr ADCCRH    = 0x99;
sfr ADCDRH    = 0x9A;
sfr ADCDRL    = 0x9B;
sfr IE1       = 0x9C;
sfr IE2       = 0x9D;
sfr LVRCR     = 0x9E;
sfr LVICR     = 0x9F;
sfr EIPOL     = 0xA1;
sfr T0CR      = 0xA2;
sfr T0DR      = 0xA3;
sfr T1CRH     = 0xA4;
sfr T1CRL     = 0xA5;
sfr T1ADRH    = 0xA6;
sfr T1ADRL    = 0xA7;
sfr T1BDRH    = 0xA9;
sfr T1BDRL    = 0xAA;
sfr T1CDRH    = 0xAB;
sfr T1CDRL    = 0xAC;
sfr T1DDRH    = 0xAD;
sfr T1DDRL    = 0xAE;
sfr T2CRH     = 0xAF;
sfr T2CRL     = 0xB1;
sfr T2ADRH    = 0xB2;
sfr T2ADRL    = 0xB3;
sfr T2BDRH    = 0xB4;
sfr T2BDRL    = 0xB5;
sfr WDTIDR    = 0xB6;
sfr WDTCR     = 0xB7;
sfr WDTC      = 0xB8;

// ---- bits ------------------------------------------------------------------------------
sbit EA     = IE^7;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
